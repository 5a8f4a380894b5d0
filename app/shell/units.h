// The one way a unit meets the shell: units give the main window's named commands their
// handlers and provide the operations the shell (or another unit) calls by key.
//
// How a unit plugs in
//   A unit (effects, filters, tools, palette bar, dialogs, file commands ...) lives in its
//   own folder under app/ and offers one install function, `void InstallX(UnitHub& units)`.
//   app/main.cpp, the only file that names units, calls it once before the start sequence.
//   In it the unit
//   - binds commands by name: `units.Command("Undo1", Undo1Click)`. The name is the object
//     name of a menu item or function-bar button the main window built. A bound command is
//     enabled; a command that no unit binds stays disabled.
//   - provides operations: `units.Provide<SuspendTool>([] { ... })`. An operation is a key
//     type, declared by the side that calls it, with `using Signature = R(Args...);`. The
//     operations the shell calls (start steps, tool seam, effect messages, help, the save
//     question's save, image window events ...) are declared in shell/unitops.h, each
//     beside the comment saying when the shell calls it. A unit that calls another unit
//     declares the key in its own header. One provider per key; a later Provide replaces
//     the earlier one.
//
// What the shell guarantees
//   - It never includes a unit's header. It calls an operation only through Call<Key>.
//   - An operation that no unit provides is skipped: Call returns R{} (nothing for void)
//     and Has<Key>() is false, so that the start sequence leaves the step out and the
//     commands that need it stay disabled. Only provided operations are stored.
//   - Everything runs on the GUI thread. A provider may Provide or Withdraw during a call.
//   - Commands bound before the main window exists are bound when it is built; a main
//     window built again (tests) gets them again.
//   - Clear() returns to a shell without units: tests reset the hub in one line.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

class UnitHub {
 public:
  using Handler = std::function<void()>;
  // What gives a named command its handler; the main window attaches itself.
  using CommandBinder = std::function<void(const QString& name, const Handler& handler)>;

  template <class Key>
  using Operation = std::function<typename Key::Signature>;

  void Command(const QString& name, Handler handler);
  // Runs the handler a unit gave the command `name` (the newest one); false when no unit
  // gave it one. Keys reach the commands this way whether or not a menu item shows them.
  bool RunCommand(const QString& name) const;

  template <class Key>
  void Provide(Operation<Key> operation) {
    if (operation)
      operations_[std::type_index(typeid(Key))] =
          std::make_shared<Operation<Key>>(std::move(operation));
    else
      Withdraw<Key>();
  }

  template <class Key>
  void Withdraw() {
    operations_.erase(std::type_index(typeid(Key)));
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
    const std::shared_ptr<void> held = found->second;
    return (*static_cast<const Operation<Key>*>(held.get()))(std::forward<Args>(args)...);
  }

  // The main window binds every command given so far and those still to come; null
  // detaches it.
  void AttachCommandBinder(CommandBinder binder);

  void Clear();

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> operations_;
  QList<std::pair<QString, Handler>> commands_;
  CommandBinder binder_;
};

// The hub of this program run.
UnitHub& Units();
