// Connection points: sinks advised by interface, events called by name, unadvise, failures.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "com/com.h"

namespace {

using com::Variant;

constexpr IID kEvents = {0x1E2D3C4B, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kOther = {0x1E2D3C4B, 0x0001, 0x0003, {1, 2, 3, 4, 5, 6, 7, 8}};

class Source : public com::DispatchImpl<IDispatch, IConnectionPointContainer> {
 public:
  Source() : points_(this) { points_.add(kEvents); }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** cp) override { return points_.find(iid, cp); }
  com::ConnectionPoint& events() { return *points_.point(kEvents); }
  com::ConnectionPoints points_;
};

// A sink with a "Changed" handler that records, and a "Click" handler that may cancel.
class Sink : public com::DispatchImpl<> {
 public:
  explicit Sink(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {
    method("Changed", {"What"}, [this](com::Args& a) {
      if (log_) log_->push_back(name_ + ":" + a.str(0));
      if (a.str(0) == "fail") throw com::Error(static_cast<HRESULT>(0x800A005B), "Object variable not set", "sink");
      return Variant();
    });
    method("Click", {"Ctrl", "CancelDefault"}, [](com::Args& a) {
      VARIANT* cancel = a.ref(1);
      if (cancel && cancel->vt == (VT_BYREF | VT_BOOL)) *cancel->pboolVal = VARIANT_TRUE;
      return Variant();
    });
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

TEST(ConnectionPoints, EventsReachEverySinkInAdviseOrderUntilUnadvised) {
  com::Ptr<Source> source = com::make<Source>();
  std::vector<std::string> log;
  com::Ptr<Sink> a = com::make<Sink>("a", &log), b = com::make<Sink>("b", &log);
  {
    com::Connection ca(source->unknown(), kEvents, a->unknown());
    com::Connection cb(source->unknown(), kEvents, b->unknown());
    EXPECT_EQ(source->events().count(), 2u);
    EXPECT_FALSE(source->events().fire("Changed", {Variant("x")}));
    EXPECT_FALSE(source->events().fire("Unhandled", {})) << "a sink without the handler is skipped";
    ca.reset();
    EXPECT_FALSE(source->events().fire("Changed", {Variant("y")}));
  }
  EXPECT_EQ(source->events().count(), 0u) << "the connection unadvises when it goes";
  EXPECT_FALSE(source->events().fire("Changed", {Variant("z")}));
  EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x", "b:y"}));
}

TEST(ConnectionPoints, FirstSinkFailureIsTheResultAndLaterSinksStillRun) {
  com::Ptr<Source> source = com::make<Source>();
  std::vector<std::string> log;
  com::Ptr<Sink> a = com::make<Sink>("a", &log), b = com::make<Sink>("b", &log);
  com::Connection ca(source->unknown(), kEvents, a->unknown()), cb(source->unknown(), kEvents, b->unknown());
  auto error = source->events().fire("Changed", {Variant("fail")});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), static_cast<HRESULT>(0x800A005B));
  EXPECT_EQ(error->description(), "Object variable not set");
  EXPECT_EQ(log.size(), 2u);
}

TEST(ConnectionPoints, ByRefArgumentCarriesTheSinksAnswerBack) {
  com::Ptr<Source> source = com::make<Source>();
  com::Ptr<Sink> a = com::make<Sink>("a", nullptr);
  com::Connection ca(source->unknown(), kEvents, a->unknown());
  VARIANT_BOOL cancel = VARIANT_FALSE;
  Variant ref;
  ref.vt = VT_BYREF | VT_BOOL;
  ref.pboolVal = &cancel;
  EXPECT_FALSE(source->events().fire("Click", {Variant(static_cast<IDispatch*>(source.get())), ref}));
  ref.vt = VT_EMPTY;  // not ours to clear
  EXPECT_EQ(cancel, VARIANT_TRUE);
}

TEST(ConnectionPoints, RefusalsAreReportedAsComErrors) {
  com::Ptr<Source> source = com::make<Source>();
  com::Ptr<Sink> a = com::make<Sink>("a", nullptr);
  try {
    com::Connection c(source->unknown(), kOther, a->unknown());
    ADD_FAILURE() << "advised on an interface the source does not raise";
  } catch (const com::Error& e) {
    EXPECT_EQ(e.number(), CONNECT_E_NOCONNECTION);
  }
  try {
    com::Connection c(a->unknown(), kEvents, a->unknown());
    ADD_FAILURE() << "advised on an object without connection points";
  } catch (const com::Error& e) {
    EXPECT_EQ(e.number(), E_NOINTERFACE);
  }
  com::Ptr<IConnectionPoint> cp;
  ASSERT_EQ(source->FindConnectionPoint(kEvents, cp.out()), S_OK);
  EXPECT_EQ(cp->Unadvise(77), CONNECT_E_NOCONNECTION);
  DWORD cookie = 1;
  EXPECT_EQ(cp->Advise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(cookie, 0u);
  com::Ptr<IConnectionPointContainer> back;
  ASSERT_EQ(cp->GetConnectionPointContainer(back.out()), S_OK);
  com::Ptr<IUnknown> identity = back.as<IUnknown>();
  EXPECT_EQ(identity.get(), source->unknown()) << "the point hands out its own source";
}

TEST(ConnectionPoints, ClearBreaksTheCycleBetweenSourceAndSink) {
  // A sink that holds its source (as an add-in's event class holds the application).
  class Holder : public com::DispatchImpl<> {
   public:
    explicit Holder(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
    ~Holder() override { --*alive_; }
    com::Connection connection;
    com::Ptr<Source> source;
   private:
    std::atomic<int>* alive_;
  };
  std::atomic<int> alive{0};
  {
    com::Ptr<Source> source = com::make<Source>();
    com::Ptr<Holder> h = com::make<Holder>(&alive);
    h->source = source;
    h->connection = com::Connection(source->unknown(), kEvents, h->unknown());
    source->points_.clear_all();
  }
  EXPECT_EQ(alive.load(), 0) << "the sink outlived its source after the source dropped its sinks";
}

TEST(ConnectionPoints, AdviseUnadviseAndFireFromSeveralThreads) {
  com::Ptr<Source> source = com::make<Source>();
  std::atomic<int> calls{0};
  class Counter : public com::DispatchImpl<> {
   public:
    explicit Counter(std::atomic<int>* n) {
      method("Changed", {"What"}, [n](com::Args&) {
        ++*n;
        return Variant();
      });
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      com::Ptr<Counter> sink = com::make<Counter>(&calls);
      for (int i = 0; i < 200; ++i) {
        com::Connection c(source->unknown(), kEvents, sink->unknown());
        EXPECT_FALSE(source->events().fire("Changed", {Variant("t")}));
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(source->events().count(), 0u);
  EXPECT_GE(calls.load(), 6 * 200) << "each thread's own sink was advised while it fired";
}

std::vector<uint8_t> bitmap(int w, int h) {
  std::vector<uint8_t> b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  uint32_t header = 40;
  std::memcpy(&b[14], &header, 4);
  std::memcpy(&b[18], &w, 4);
  std::memcpy(&b[22], &h, 4);
  return b;
}

TEST(Pictures, KeepTheirBytesAndReportTypeAndSize) {
  auto bytes = bitmap(16, 16);
  com::Ptr<IPictureDisp> pic = com::create_picture(PICTYPE_BITMAP, bytes);
  com::Dispatch d(pic.get());
  EXPECT_EQ(d.get("Type").to_i4(), PICTYPE_BITMAP);
  EXPECT_EQ(d.get("Width").to_i4(), 423) << "16 pixels at 96 per inch in HIMETRIC";
  EXPECT_EQ(d.get("Height").to_i4(), 423);
  EXPECT_EQ(com::picture_bytes(pic.get()), bytes);
  EXPECT_FALSE(com::picture_bytes(d.get()) == std::nullopt);
  com::Ptr<Sink> other = com::make<Sink>("x", nullptr);
  EXPECT_EQ(com::picture_bytes(other->unknown()), std::nullopt);
  EXPECT_EQ(com::picture_bytes(nullptr), std::nullopt);

  std::vector<uint8_t> icon(6 + 16, 0);
  icon[2] = 1;
  icon[4] = 1;
  icon[6] = 32;
  icon[7] = 32;
  EXPECT_EQ(com::image_size(PICTYPE_ICON, icon), std::make_pair(32, 32));
}

TEST(Pictures, BytesThatAreNoPictureAreRefused) {
  for (auto bad : {std::vector<uint8_t>{}, std::vector<uint8_t>{'B', 'M'}, bitmap(0, 5), bitmap(-3, 5)}) {
    EXPECT_THROW(com::create_picture(PICTYPE_BITMAP, bad), com::Error);
  }
  EXPECT_THROW(com::create_picture(PICTYPE_ICON, bitmap(16, 16)), com::Error);
  EXPECT_EQ(com::image_size(PICTYPE_BITMAP, bitmap(18, -17)), std::make_pair(18, 17)) << "a top-down bitmap";
}

}  // namespace
