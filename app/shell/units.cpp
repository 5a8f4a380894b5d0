/*
 * Keeps commands in the order given and runs the newest handler for each. An attached binder hears
 * of every command, whether given before or after it.
 */
#include "shell/units.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

void UnitHub::Command(Cmd command, Handler handler) {
  // Older entries for the same command stay in the list, so RunCommand searches from the back.
  commands_.append({command, handler});
  if (binder_) binder_(command, handler);
}

bool UnitHub::RunCommand(Cmd command) const {
  for (auto it = commands_.crbegin(); it != commands_.crend(); ++it) {
    if (it->first != command) continue;
    // A copy: the handler may give commands of its own while it runs.
    const Handler handler = it->second;
    handler();
    return true;
  }
  return false;
}

bool UnitHub::HasCommand(Cmd command) const {
  return std::any_of(commands_.cbegin(), commands_.cend(),
                     [command](const auto& bound) { return bound.first == command; });
}

void UnitHub::AttachCommandBinder(CommandBinder binder) {
  binder_ = std::move(binder);
  if (!binder_) return;
  // Replays in order, so the newest handler is bound last.
  for (const auto& [command, handler] : commands_) binder_(command, handler);
}

QString UnitHub::KeyName(const std::type_info& key) {
  int status = 0;
  // The demangler allocates with malloc, hence free as deleter.
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(key.name(), nullptr, nullptr, &status), &std::free);
  return QString::fromLatin1(status == 0 && readable ? readable.get() : key.name());
}

void UnitHub::Clear() {
  operations_.clear();
  commands_.clear();
}

