// The one way a unit meets the shell: units give the main window's named commands their
// handlers and provide the operations the shell (or another unit) calls by key.
//
// How a unit plugs in
//   A unit (effects, filters, tools, palette bar, dialogs, file commands ...) lives in its
//   own folder under app/ and offers one install function, `void InstallX(UnitHub& units)`.
//   app/installunits.cpp, the only file that names units, calls it once before the start
//   sequence.
//   In it the unit
//   - binds commands by id: `units.Command(Cmd::Undo1, Undo1Click)` (shell/commands.h). The
//     menus, the function bar and the key map reach a command through its id only. A bound
//     command is enabled; a command that no unit binds stays disabled.
//   - provides operations: `units.Provide<SuspendTool>([] { ... })`. An operation is a key
//     type with `using Signature = R(Args...);`. The operations the shell calls (start
//     steps, tool seam, effect messages, the save question's save, image window events ...)
//     are declared in shell/unitops.h, each beside the comment saying when the shell calls
//     it. A key one unit provides for others is declared in that unit's header, which its
//     users include; where the provider already builds on its user, the user declares what
//     it asks (help/helpinstall.h, files/filedialogs.h).
//   - owns what it provides: `units.Provide<Key>(owner, ...)` with an address the unit
//     owns (its unit object). Only that owner replaces or withdraws its provider. Another
//     owner's Provide lays its provider over it, and that owner's Withdraw uncovers it
//     again: a run may answer for a while, but it cannot take a provider away from the
//     unit that installed it. The forms without an owner act for "no owner".
//
// What the shell guarantees
//   - It never includes a unit's header. It calls an operation only through Call<Key>.
//   - An operation that no unit provides is skipped: Call returns R{} (nothing for void)
//     and Has<Key>() is false. That is for optional operations only: the program checks
//     at start that every required one has a provider (Missing, app/installunits.cpp).
//   - Everything runs on the GUI thread. A provider may Provide or Withdraw during a call.
//   - Commands bound before the main window exists are bound when it is built; a main
//     window built again (tests) gets them again.
//   - Clear() returns to a shell without units: tests reset the hub in one line.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shell/commands.h"

class UnitHub {
 public:
  using Handler = std::function<void()>;
  // What gives a command its handler; the main window attaches itself.
  using CommandBinder = std::function<void(Cmd command, const Handler& handler)>;

  template <class Key>
  using Operation = std::function<typename Key::Signature>;

  void Command(Cmd command, Handler handler);
  // Runs the handler a unit gave command (the newest one); false when no unit gave it one.
  // Keys reach the commands this way whether or not a menu item shows them.
  bool RunCommand(Cmd command) const;
  bool HasCommand(Cmd command) const;

  // Who provided an operation: an address its unit owns; null is "no owner".
  using Owner = const void*;

  template <class Key>
  void Provide(Owner owner, Operation<Key> operation) {
    if (!operation) return Withdraw<Key>(owner);
    auto held = std::make_shared<Operation<Key>>(std::move(operation));
    std::vector<Layer>& layers = operations_[std::type_index(typeid(Key))];
    for (Layer& layer : layers)
      if (layer.owner == owner) {
        layer.operation = std::move(held);
        return;
      }
    layers.push_back({owner, std::move(held)});
  }
  template <class Key>
  void Provide(Operation<Key> operation) {
    Provide<Key>(nullptr, std::move(operation));
  }

  // Provides operation as owner's until owner is destroyed.
  template <class Key>
  void ProvideWhileAlive(QObject& owner, Operation<Key> operation) {
    const Owner token = &owner;
    Provide<Key>(token, std::move(operation));
    QObject::connect(&owner, &QObject::destroyed, [this, token] { Withdraw<Key>(token); });
  }

  // Withdraws owner's provider of Key; the providers of other owners stay.
  template <class Key>
  void Withdraw(Owner owner = nullptr) {
    const auto found = operations_.find(std::type_index(typeid(Key)));
    if (found == operations_.end()) return;
    std::vector<Layer>& layers = found->second;
    std::erase_if(layers, [owner](const Layer& layer) { return layer.owner == owner; });
    if (layers.empty()) operations_.erase(found);
  }

  template <class Key>
  bool Has() const {
    return operations_.count(std::type_index(typeid(Key))) != 0;
  }

  template <class Key, class... Args>
  typename Operation<Key>::result_type Call(Args&&... args) const {
    using Result = typename Operation<Key>::result_type;
    const auto found = operations_.find(std::type_index(typeid(Key)));
    if (found == operations_.end()) {
      if constexpr (std::is_void_v<Result>)
        return;
      else
        return Result{};
    }
    // A copy keeps the operation alive when it withdraws or replaces itself.
    const std::shared_ptr<void> held = found->second.back().operation;
    return (*static_cast<const Operation<Key>*>(held.get()))(std::forward<Args>(args)...);
  }

  // The names of the Keys nobody provides.
  template <class... Keys>
  QStringList Missing() const {
    QStringList missing;
    ((Has<Keys>() ? void() : missing.append(KeyName(typeid(Keys)))), ...);
    return missing;
  }

  // The main window binds every command given so far and those still to come; null
  // detaches it.
  void AttachCommandBinder(CommandBinder binder);

  void Clear();

 private:
  struct Layer {
    Owner owner;
    std::shared_ptr<void> operation;
  };
  static QString KeyName(const std::type_info& key);

  // Per key its providers, the one that answers last.
  std::unordered_map<std::type_index, std::vector<Layer>> operations_;
  QList<std::pair<Cmd, Handler>> commands_;
  CommandBinder binder_;
};
