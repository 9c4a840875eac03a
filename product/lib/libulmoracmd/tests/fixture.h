// Shared by the tests of the libraries that answer questions about paths: an installation with a
// repository "src", the dynamic views "dev" and "other", and the snapshot view "dev_sv", holding
// one path in each repository state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "ks/imsg.h"
#include "ks/stg.h"
#include "tbs/product.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "view/view.h"
#include "vob/objects.h"
#include "win/machine.h"
#include "win/winfile.h"

#define ASSERT_OK(expr)                                    \
  do {                                                     \
    const auto& r_ = (expr);                               \
    ASSERT_TRUE(r_.ok()) << #expr << ": " << r_.message(); \
  } while (0)

namespace statelibs_test {

inline const char* kSnapRoot = "C:\\snap\\dev_sv";

// Collects what the message facility prints while it lives.
class Messages {
 public:
  Messages() { redirection_ = imsg_redirect_output(&proc, this, &proc, this); }
  ~Messages() { imsg_withdraw_redirect(redirection_); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  std::string text() {
    std::lock_guard lock(mu_);
    std::string all;
    for (const auto& t : texts_) all += t;
    return all;
  }

 private:
  static void proc(void* context, const char* text) {
    auto* self = static_cast<Messages*>(context);
    std::lock_guard lock(self->mu_);
    self->texts_.emplace_back(text);
  }
  imsg_redirection_t* redirection_;
  std::mutex mu_;
  std::vector<std::string> texts_;
};

// A scratch area that goes away with the scope.
class Area {
 public:
  Area() : area_(stg_create_area(2048)) {}
  ~Area() { stg_delete_area(&area_); }
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
  stg_area* get() const { return area_; }

 private:
  stg_area* area_;
};

inline bool write_over(const std::string& path, const std::string& content) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return win::write_file(path.c_str(), content);
}

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto inst = vdstore::Installation::create();
    ASSERT_OK(inst);
    auto s = vdstore::Store::open(inst->home());
    ASSERT_OK(s);
    store.emplace(*s);
    ASSERT_OK(store->make_vob("src"));
    std::vector<vdstore::NewFile> files;
    for (const char* f : {"a.c", "b.c", "c.c", "d.c", "e.c", "f.c"}) files.push_back({std::string("dir\\") + f, f});
    ASSERT_OK(store->add_files("src", files, "first"));
    ASSERT_OK(store->make_view("dev"));
    ASSERT_OK(store->make_view("other"));
    vdstore::MakeViewOptions snap;
    snap.kind = vdstore::ViewKind::Snapshot;
    snap.root = kSnapRoot;
    ASSERT_OK(store->make_view("dev_sv", snap));

    ASSERT_OK(store->checkout("M:\\dev\\src\\dir\\b.c"));
    vdstore::CheckoutOptions unreserved;
    unreserved.reserved = false;
    ASSERT_OK(store->checkout("M:\\dev\\src\\dir\\c.c", unreserved));
    ASSERT_OK(store->checkout("M:\\other\\src\\dir\\d.c"));
    ASSERT_OK(store->checkout(std::string(kSnapRoot) + "\\src\\dir\\f.c"));
    ASSERT_TRUE(write_over(std::string(kSnapRoot) + "\\src\\dir\\e.c", "changed by hand, no check-out\n"));
    ASSERT_TRUE(CreateDirectoryA("C:\\elsewhere", nullptr));
    for (const char* p : {"M:\\dev\\src\\dir\\private.txt", "C:\\snap\\dev_sv\\src\\dir\\private.txt",
                          "M:\\dev\\notes.txt", "C:\\snap\\dev_sv\\notes.txt", "C:\\elsewhere\\x.txt"})
      ASSERT_TRUE(write_over(p, "mine\n")) << p;
  }

  std::optional<vdstore::Store> store;
};

}  // namespace statelibs_test
