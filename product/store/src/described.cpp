// Questions about a path that a describe has already answered: they take that answer, so the path
// is not located a second time.
#include "common.h"

#include <atomic>

namespace vdstore {

std::vector<CheckoutInfo> checkouts_of_element(const Store::Impl& impl, const VobData& vob, const Element& e) {
  std::vector<CheckoutInfo> out;
  const auto [first, end] = checkouts_of(vob, e.id);
  for (auto it = first; it != end; ++it) {
    const Checkout& co = it->second;
    CheckoutInfo ci;
    ci.view_uuid = co.view_uuid;
    ci.view_tag = view_tag_of(impl, co.view_uuid, ci.view_tag);
    ci.branch = co.branch;
    ci.predecessor = co.predecessor;
    ci.reserved = co.reserved;
    ci.nonmastered = co.nonmastered;
    ci.user = co.user;
    ci.time = co.time;
    ci.comment = co.comment;
    auto b = e.branches.find(co.branch);
    if (b != e.branches.end()) ci.master_replica = b->second.master;
    out.push_back(std::move(ci));
  }
  return out;
}

namespace {
// The described element as the store holds it now, with its repository.
Result<std::pair<VobData*, const Element*>> described_element(Store::Impl& impl, const PathInfo& described) {
  if (!described.element) return fail(ErrorKind::NotElement, described.path + " is not an element");
  Result<VobData*> vob = impl.load_vob(described.vob.uuid);
  if (!vob) return vob.status();
  auto e = (*vob)->elements.find(described.element_id);
  // The element may have gone since it was described.
  if (e == (*vob)->elements.end() || e->second.uuid != described.element_uuid)
    return fail(ErrorKind::NotFound, described.path + " is no longer an element");
  return std::pair<VobData*, const Element*>(*vob, &e->second);
}
}  // namespace

Result<std::vector<CheckoutInfo>> Store::checkouts(const PathInfo& described) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::vector<CheckoutInfo>> {
    auto found = described_element(impl, described);
    if (!found) return found.status();
    return checkouts_of_element(impl, *found->first, *found->second);
  });
}

Result<bool> Store::checked_out_elsewhere(const PathInfo& described) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<bool> {
    auto found = described_element(impl, described);
    if (!found) return found.status();
    const auto [first, end] = checkouts_of(*found->first, found->second->id);
    for (auto it = first; it != end; ++it)
      if (it->first.second != described.view.uuid) return true;
    return false;
  });
}

namespace {
// A number for the calling thread that no other thread ever has, unlike a thread id.
uint64_t this_thread() {
  static std::atomic<uint64_t> threads{0};
  thread_local const uint64_t me = ++threads;
  return me;
}
}  // namespace

Store::Impl::KeptAnswer* Store::Impl::KeptAnswers::find(const std::string& path) {
  auto it = by_path.find(path);
  return it == by_path.end() ? nullptr : &slots[it->second];
}

Store::Impl::KeptAnswer& Store::Impl::KeptAnswers::take(const std::string& path, KeptAnswer* own) {
  if (own) {
    own->valid = false;
    return fresh(*own);
  }
  size_t at;
  if (slots.size() < kMost) {
    slots.emplace_back();
    at = slots.size() - 1;
  } else {
    at = next;
    next = (next + 1) % kMost;
    by_path.erase(slots[at].path);
  }
  KeptAnswer& slot = slots[at];
  slot.valid = false;
  by_path.emplace(path, at);
  slot.path = path;
  return fresh(slot);
}

Store::Impl::KeptAnswer& Store::Impl::KeptAnswers::fresh(KeptAnswer& slot) {
  using Lent = KeptAnswer::Lent;
  // Every holder of an answer lent to this thread alone let it go before now, in this thread.
  const bool free = slot.lent == Lent::No ||
                    (slot.lent == Lent::ThisThread && slot.lent_to == this_thread() && slot.info.use_count() == 1);
  if (!slot.info || !free) slot.info = std::make_shared<PathInfo>();
  slot.lent = Lent::No;
  return slot;
}

void Store::Impl::KeptAnswer::lend() {
  const uint64_t me = this_thread();
  if (lent == Lent::No) {
    lent = Lent::ThisThread;
    lent_to = me;
  } else if (lent_to != me) {
    lent = Lent::Elsewhere;
  }
}

void Store::Impl::KeptAnswers::forget() {
  std::vector<KeptAnswer>().swap(slots);
  by_path.clear();
  next = 0;
}

uint64_t Store::generation() {
  Impl& impl = *impl_;
  std::lock_guard<std::mutex> guard(impl.mu);
  if (!impl.counter_tried) {
    impl.counter_tried = true;
    impl.open_counter();
  }
  static_assert(kUnknownGeneration == win::host::ChangeCounter::kUnknown);
  return impl.counter.read();
}

}  // namespace vdstore
