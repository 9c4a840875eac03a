// Connection points: an object that raises events keeps, per event interface, the sinks that
// advised it, and calls each sink's event by name. Both sides of the COM protocol: the source's
// ConnectionPoint / ConnectionPoints, and the sink side's Connection (advise for a scope).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "com/dispatch.h"
#include "com/object.h"
#include "com/variant.h"

#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201L)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202L)

struct IConnectionPointContainer;
struct IEnumConnections;
struct IEnumConnectionPoints;

struct IConnectionPoint : IUnknown {
  static constexpr IID iid = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  using Base = IUnknown;
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID iid = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  using Base = IUnknown;
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

inline constexpr IID IID_IConnectionPoint = IConnectionPoint::iid;
inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::iid;

namespace com {

// The sinks of one event interface. Sinks are called through IDispatch by the event's name;
// a sink without a handler for an event is skipped, as a sink handles only the events it wants.
// Advise, Unadvise and fire may come from several threads.
class ConnectionPoint : public Implements<IConnectionPoint> {
 public:
  ConnectionPoint(const IID& iid, IConnectionPointContainer* container) : iid_(iid), container_(container) {}

  HRESULT GetConnectionInterface(IID* piid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }

  // Calls the event on every sink advised when the call starts, in the order they advised
  // (arguments in declaration order; a VT_BYREF argument lets a sink give a value back). Every
  // sink is called; the first sink's failure is the result.
  std::optional<Error> fire(std::string_view event, std::span<const Variant> args = {});
  std::optional<Error> fire(std::string_view event, std::initializer_list<Variant> args) {
    return fire(event, std::span<const Variant>(args.begin(), args.size()));
  }
  size_t count() const;
  // Drops every sink (the source goes away; breaks the source <-> sink reference cycle).
  void clear();
  // The container is going away: the point no longer hands it out.
  void detach_container();

 private:
  const IID iid_;
  mutable std::mutex mutex_;
  IConnectionPointContainer* container_;  // not held: the container owns this point
  std::map<DWORD, Ptr<IDispatch>> sinks_;  // by cookie, which only grows: advise order
  DWORD next_cookie_ = 1;
};

// The connection points of one source object, one per event interface. The object derives
// from IConnectionPointContainer and answers with find().
class ConnectionPoints {
 public:
  explicit ConnectionPoints(IConnectionPointContainer* container) : container_(container) {}
  ~ConnectionPoints();
  ConnectionPoints(const ConnectionPoints&) = delete;
  ConnectionPoints& operator=(const ConnectionPoints&) = delete;

  ConnectionPoint& add(const IID& iid);
  // Null for an interface that the source does not raise.
  ConnectionPoint* point(const IID& iid) const;
  HRESULT find(REFIID iid, IConnectionPoint** cp) const;
  void clear_all();

 private:
  IConnectionPointContainer* container_;
  std::vector<std::pair<IID, Ptr<ConnectionPoint>>> points_;
};

// A sink's advice for a scope: advised on construction, withdrawn on destruction or reset.
class Connection {
 public:
  Connection() = default;
  // Throws com::Error: E_NOINTERFACE (the source raises no events), CONNECT_E_NOCONNECTION (not
  // this interface), CONNECT_E_CANNOTCONNECT (the sink cannot take the calls).
  Connection(IUnknown* source, const IID& iid, IUnknown* sink);
  ~Connection() { reset(); }
  Connection(Connection&& o) noexcept : point_(std::move(o.point_)), cookie_(std::exchange(o.cookie_, 0)) {}
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void reset();
  bool connected() const { return cookie_ != 0; }

 private:
  Ptr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace com
