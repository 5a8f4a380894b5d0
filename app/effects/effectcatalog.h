// The effect table and the effect part of the Image menu, built by a scan of the plug-in
// folder tree: one table entry and one menu item per effect library, one category
// submenu per folder at any depth. Plain data, built from the scanner's reports.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "effects/descriptor.h"
#include "zdl.h"

// One registered effect.
struct ZDLDSTR {
  void* module = nullptr;          // the loaded library while the effect is active
  ZdlProcessFn process = nullptr;  // its entry while active, else null
  float version = 0;
  std::string name, copyright, contact, path, options;
  std::string helpFile;
  int32_t helpContext = 0;
  std::array<std::string, kMaxEffectParams> parText;  // cut at the first short entry
  std::array<int8_t, kMaxEffectParams> types{};
  ParameterBlock current{};   // values the effect opens with next time
  ParameterBlock defaults{};  // from the descriptor

  bool HasOption(char letter) const { return options.find(letter) != std::string::npos; }
  bool HasParameters() const { return !parText[0].empty(); }
};

// The effect items of the Image menu as a tree: root items after the menu's fixed items,
// then the category submenus with their Browse item, separator and effects.
struct EffectMenuItem {
  enum class Kind { Effect, Category, Browse, Separator };
  Kind kind = Kind::Separator;
  std::string caption;    // as shown, with its "&" accelerator
  int tag = 0;            // effect: table index; category: 1-based number; Browse: first index
  bool barBreak = false;  // starts a new menu column
  std::vector<EffectMenuItem> items;  // a category's items
};

// Reads the descriptor of a library file: null when the file is no effect library (it
// cannot be loaded, lacks the exports or gives no descriptor).
class EffectLibraryProbe {
 public:
  virtual ~EffectLibraryProbe() = default;
  virtual std::optional<std::string> ReadDescriptor(const std::string& path) = 0;
};

// The language lookups the menu captions need.
struct EffectTexts {
  std::function<std::string(const std::string& key)> translate;       // message texts
  std::function<std::string(const std::string& text)> translateName;  // descriptor texts
};

// Items of a menu column: a new column starts at every multiple of this count.
int MenuColumnItems(int workAreaHeight, int itemHeight);
// Doubles "&" so that a name shows as written in a menu caption.
std::string EscapeMenuCaption(const std::string& text);

class EffectCatalog {
 public:
  static constexpr int kMaxEffects = 256;

  struct MenuLayout {
    int fixedItems = 0;  // items of the Image menu before the effects
    int workAreaHeight = 0;
    int itemHeight = 0;
  };

  // Starts a scan of root (a folder path ending in '/') from scratch: the table, the
  // categories and the menu model are emptied.
  void BeginScan(const std::string& root, MenuLayout layout, EffectTexts texts,
                 EffectLibraryProbe& probe);
  // The scanner's reports: each folder (ending in '/'; the root itself is skipped), then
  // each file, in the scanner's order.
  void FolderFound(const std::string& folder);
  void FileFound(const std::string& path);

  int EffectCount() const { return static_cast<int>(table_.size()); }
  ZDLDSTR& Effect(int index) { return table_.at(static_cast<size_t>(index)); }
  const ZDLDSTR& Effect(int index) const { return table_.at(static_cast<size_t>(index)); }
  const std::vector<std::string>& CategoryNames() const { return categoryNames_; }
  const std::vector<EffectMenuItem>& MenuItems() const { return menu_; }

  int CurrentEffect = 0;  // the effect chosen last

 private:
  EffectMenuItem& AddMenuItem(EffectMenuItem::Kind kind, std::string caption, int tag);

  std::string root_;
  MenuLayout layout_;
  EffectTexts texts_;
  EffectLibraryProbe* probe_ = nullptr;
  std::vector<ZDLDSTR> table_;
  std::vector<std::string> categoryNames_;
  std::vector<EffectMenuItem> menu_;
  int category_ = -1;  // index in menu_ of the submenu receiving items; -1: the Image menu
};
