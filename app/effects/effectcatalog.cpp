// The scan's registration of effects and the menu model with its column rule.
#include "effects/effectcatalog.h"

#include <algorithm>

namespace {

// Collects the effects a folder scan reports into a table and builds the matching menu, one
// submenu per category. BeginScan resets everything and must come first; FolderFound then opens a
// submenu, and the effects of the following FileFound calls land in it until the next folder.
// Effects found before any category go into the top menu. An effect's menu tag is its table index,
// so the two must grow together.
std::string CategoryKey(std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which takes the whole name.
  // "fx/Blur.dir/" ends up as "BLUR".
  std::string name = folder.substr(folder.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

std::string Translated(const std::function<std::string(const std::string&)>& lookup,
                       const std::string& text) {
  return lookup ? lookup(text) : text;
}

}  // namespace

int MenuColumnItems(int workAreaHeight, int itemHeight) {
  // An unmeasured item height must not divide by zero, nor a tiny work area give no column.
  return std::max(1, workAreaHeight / std::max(1, itemHeight));
}

// Menus take a single & as the shortcut mark, so "R&B" becomes "R&&B". Callers put their own & in
// front after escaping.
std::string EscapeMenuCaption(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    escaped += c;
    if (c == '&') escaped += '&';
  }
  return escaped;
}

void EffectCatalog::BeginScan(const std::string& root, MenuLayout layout, EffectTexts texts,
                              EffectLibraryProbe& probe) {
  root_ = root;
  if (root_.empty() || root_.back() != '/') root_ += '/';
  layout_ = layout;
  texts_ = std::move(texts);
  // Kept as a pointer, so the probe must live until the last FileFound of the scan.
  probe_ = &probe;
  table_.clear();
  table_.reserve(kMaxEffects);
  categoryNames_.clear();
  menu_.clear();
  category_ = -1;
  CurrentEffect = 0;
}

EffectMenuItem& EffectCatalog::AddMenuItem(EffectMenuItem::Kind kind, std::string caption,
                                           int tag) {
  std::vector<EffectMenuItem>& target =
      category_ < 0 ? menu_ : menu_[static_cast<size_t>(category_)].items;
  const int fixed = category_ < 0 ? layout_.fixedItems : 0;
  // Puts a default item in second place. FolderFound starts a submenu with two items, so this
  // applies to the top menu, where the fixed items count as well.
  if (fixed + static_cast<int>(target.size()) == 1) target.push_back({});
  EffectMenuItem item;
  item.kind = kind;
  item.caption = std::move(caption);
  item.tag = tag;
  if (kind == EffectMenuItem::Kind::Effect) {
    const int n = fixed + static_cast<int>(target.size());
    // With a height of 800 and items of 20 a column holds 40, so the item at position 40, the
    // 41st, starts the next one.
    item.barBreak = n > 0 && n % MenuColumnItems(layout_.workAreaHeight, layout_.itemHeight) == 0;
  }
  target.push_back(std::move(item));
  return target.back();
}

void EffectCatalog::FolderFound(const std::string& folder) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  // Every scan skips its own root, so that a second scan gets no category for it.
  if (path == root_) return;
  // Makes AddMenuItem write to the top menu instead of the previous folder's submenu.
  category_ = -1;
  const std::string key = CategoryKey(path);
  categoryNames_.push_back(key);
  const int number = static_cast<int>(categoryNames_.size());
  AddMenuItem(EffectMenuItem::Kind::Category,
              "&" + EscapeMenuCaption(Translated(texts_.translateName, key)), number);
  // Taken from the menu's size, as fixed or default items can make it differ from the category
  // number.
  category_ = static_cast<int>(menu_.size()) - 1;
  EffectMenuItem& submenu = menu_.back();
  EffectMenuItem browse;
  browse.kind = EffectMenuItem::Kind::Browse;
  browse.caption = Translated(texts_.translate, "Browse");
  // The files of this folder come next, so the current count is the index its first effect will
  // get.
  browse.tag = EffectCount();
  submenu.items.push_back(std::move(browse));
  submenu.items.push_back({});
}

// A full table, an unreadable descriptor or a rejected one leaves both table and menu unchanged.
void EffectCatalog::FileFound(const std::string& path) {
  if (EffectCount() >= kMaxEffects || probe_ == nullptr) return;
  const std::optional<std::string> text = probe_->ReadDescriptor(path);
  if (!text) return;
  const std::optional<EffectDescriptor> descriptor =
      ParseEffectDescriptor(*text, texts_.translateName);
  if (!descriptor) return;
  ZDLDSTR entry;
  entry.version = descriptor->version;
  entry.name = descriptor->name;
  entry.copyright = descriptor->copyright;
  entry.contact = descriptor->contact;
  entry.path = path;
  entry.options = descriptor->options;
  entry.helpFile = descriptor->help.file;
  entry.helpContext = descriptor->help.context;
  entry.parText = descriptor->parText;
  entry.types = descriptor->params.types;
  entry.defaults = descriptor->params.defaults;
  entry.current = entry.defaults;
  const int index = EffectCount();
  table_.push_back(std::move(entry));
  AddMenuItem(EffectMenuItem::Kind::Effect,
              "&" + EscapeMenuCaption(Translated(texts_.translateName, table_.back().name)), index);
}
