// Connection points: the sinks of a source's events, called by name.
#include "com/connection.h"

namespace com {

HRESULT ConnectionPoint::GetConnectionInterface(IID* piid) {
  if (!piid) return E_POINTER;
  *piid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  std::lock_guard lock(mutex_);
  *container = container_;
  if (!container_) return E_UNEXPECTED;
  container_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  // The sink takes the calls of the event interface (a dual interface) or of IDispatch.
  Ptr<IDispatch> target;
  if (FAILED(sink->QueryInterface(iid_, target.out_void())) || !target) {
    if (FAILED(sink->QueryInterface(IID_IDispatch, target.out_void())) || !target) return CONNECT_E_CANNOTCONNECT;
  }
  try {
    std::lock_guard lock(mutex_);
    if (next_cookie_ == 0) return CONNECT_E_ADVISELIMIT;
    *cookie = next_cookie_++;
    sinks_.emplace(*cookie, std::move(target));
    return S_OK;
  } catch (const std::bad_alloc&) {
    *cookie = 0;
    return E_OUTOFMEMORY;
  }
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  Ptr<IDispatch> gone;  // released outside the lock: a sink may unadvise others when it goes
  {
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(cookie);
    if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
    gone = std::move(it->second);
    sinks_.erase(it);
  }
  return S_OK;
}

std::optional<Error> ConnectionPoint::fire(std::string_view event, std::span<const Variant> args) {
  std::vector<Ptr<IDispatch>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto& [cookie, sink] : sinks_) targets.push_back(sink);
  }
  std::optional<Error> first;
  for (const Ptr<IDispatch>& sink : targets) {
    try {
      Dispatch(sink).invoke(DISPATCH_METHOD, event, args);
    } catch (const Error& e) {
      if (e.number() == DISP_E_UNKNOWNNAME || e.number() == DISP_E_MEMBERNOTFOUND) continue;
      if (!first) first = e;
    }
  }
  return first;
}

size_t ConnectionPoint::count() const {
  std::lock_guard lock(mutex_);
  return sinks_.size();
}

void ConnectionPoint::clear() {
  std::map<DWORD, Ptr<IDispatch>> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(sinks_);
  }
}

void ConnectionPoint::detach_container() {
  std::lock_guard lock(mutex_);
  container_ = nullptr;
}

ConnectionPoints::~ConnectionPoints() {
  for (auto& [iid, point] : points_) point->detach_container();
}

ConnectionPoint& ConnectionPoints::add(const IID& iid) {
  if (ConnectionPoint* p = point(iid)) return *p;
  points_.emplace_back(iid, make<ConnectionPoint>(iid, container_));
  return *points_.back().second;
}

ConnectionPoint* ConnectionPoints::point(const IID& iid) const {
  for (const auto& [id, point] : points_)
    if (id == iid) return point.get();
  return nullptr;
}

HRESULT ConnectionPoints::find(REFIID iid, IConnectionPoint** cp) const {
  if (!cp) return E_POINTER;
  *cp = point(iid);
  if (!*cp) return CONNECT_E_NOCONNECTION;
  (*cp)->AddRef();
  return S_OK;
}

void ConnectionPoints::clear_all() {
  for (auto& [iid, point] : points_) point->clear();
}

Connection::Connection(IUnknown* source, const IID& iid, IUnknown* sink) {
  if (!source || !sink) throw Error(E_POINTER, "Object variable not set.");
  Ptr<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, container.out_void());
  if (FAILED(hr) || !container) throw Error(E_NOINTERFACE, "The object raises no events.");
  Ptr<IConnectionPoint> point;
  hr = container->FindConnectionPoint(iid, point.out());
  if (FAILED(hr) || !point) throw Error(FAILED(hr) ? hr : CONNECT_E_NOCONNECTION, "The object does not raise these events.");
  DWORD cookie = 0;
  hr = point->Advise(sink, &cookie);
  if (FAILED(hr)) throw Error(hr, "The sink cannot be connected to the object's events.");
  point_ = std::move(point);
  cookie_ = cookie;
}

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    reset();
    point_ = std::move(o.point_);
    cookie_ = std::exchange(o.cookie_, 0);
  }
  return *this;
}

void Connection::reset() {
  if (point_ && cookie_) point_->Unadvise(cookie_);
  cookie_ = 0;
  point_.reset();
}

}  // namespace com
