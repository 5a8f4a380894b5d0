// The bounded module reader: Windows modules linked at test time and the native test
// filters, each compared with what llvm-readobj and readelf report about the same file;
// hand-made property lists; and damaged files, which must read without fault.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "filters/elfreader.h"
#include "filters/modulereader.h"
#include "filters/pereader.h"
#include "filters/pifilter.h"
#include "filters/piplparse.h"
#include "filters/readlimits.h"
#include "support/fixtures.h"
#include "support/piplbuilder.h"

namespace {

// Takes the size from the builder's result and not from its container, so a resource in the module
// is exactly as long as the property list.
std::vector<uint8_t> Bytes(const PiplBuilder& b) {
  return {b.Bytes().bytes.begin(), b.Bytes().bytes.begin() + long(b.Bytes().size)};
}

// A view refers to the memory of the file it was read from; the copy can be compared and kept
// independently.
std::vector<uint8_t> ViewBytes(ByteView v) { return {v.data, v.data + v.size}; }

// What llvm-readobj says about a PE file.
struct ReadobjView {
  unsigned machine = 0, magic = 0;
  std::vector<std::string> exports;
  // Keyed by type and id, so the order in which resources are listed plays no part in the
  // comparison.
  std::map<std::pair<std::string, uint32_t>, std::vector<uint8_t>> resources;
};

// Reads the tool's text line by line. The two flags tell which block a line belongs to, because
// the same labels, "Name: " above all, occur in several blocks. Type and id are remembered until
// the data lines that belong to them arrive.
ReadobjView Readobj(const std::string& path) {
  ReadobjView view;
  // The path goes into the command line without quotes, so it must not contain spaces.
  std::istringstream out(
      RunTool("llvm-readobj --file-headers --coff-exports --coff-resources " + path));
  std::string line, type;
  uint32_t id = 0;
  bool inExport = false, inData = false;
  while (std::getline(out, line)) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    // Indentation shows the nesting only, so it is removed and the labels are compared from the
    // first character.
    const std::string t = line.substr(start);
    // The number stands in brackets after a symbolic name, as in "(0x8664)", so the text after
    // "(0x" is read as hexadecimal.
    if (t.rfind("Machine: ", 0) == 0)
      view.machine = std::stoul(t.substr(t.find("(0x") + 3), nullptr, 16);
    if (t.rfind("Magic: 0x", 0) == 0) view.magic = std::stoul(t.substr(9), nullptr, 16);
    if (t == "Export {") inExport = true;
    // The size test skips exports without a name, where nothing follows the label.
    if (inExport && t.rfind("Name: ", 0) == 0 && t.size() > 6) view.exports.push_back(t.substr(6));
    if (t == "}") inExport = false;
    // Keeps the word up to the next space. If there is no space, find gives npos and substr takes
    // the rest of the line.
    if (t.rfind("Type: ", 0) == 0) type = t.substr(6, t.find(' ', 6) - 6);
    // stoul stops at the closing bracket, so the tail of the line needs no cutting.
    if (t.rfind("Name: (ID ", 0) == 0) id = std::stoul(t.substr(10));
    if (t == "Data (") {
      inData = true;
      // The opening line itself must not reach the hex reader below.
      continue;
    }
    // Has to come before the data branch, or the closing bracket would be read as a data line.
    if (inData && t == ")") inData = false;
    if (inData) {
      // The bytes lie between the first ":" after the offset and the first "|" before the readable
      // text. Digits in either of those parts must not be taken for data.
      std::istringstream hex(t.substr(t.find(':') + 1, t.find('|') - t.find(':') - 1));
      std::string word;
      // The index operator creates the entry on the first data line, and later lines add to it.
      auto& bytes = view.resources[{type, id}];
      while (hex >> word)
        for (size_t i = 0; i + 1 < word.size(); i += 2)
          bytes.push_back(uint8_t(std::stoul(word.substr(i, 2), nullptr, 16)));
    }
  }
  return view;
}

// Compares the raw structure: headers, export names in their order, and the bytes of each
// resource. What the resources mean is left to the tests that call ReadModule.
void ExpectSameAsReadobj(const std::string& path) {
  const auto bytes = ReadBytes(path);
  // The resources in the result are views into bytes, so bytes must live until the last
  // comparison.
  const auto pe = ReadPeModule(View(bytes));
  ASSERT_TRUE(pe);
  const ReadobjView ref = Readobj(path);
  EXPECT_EQ(pe->machine, ref.machine);
  // 0x20B and 0x10B are the format's own marks for 64-bit and 32-bit optional headers.
  EXPECT_EQ(pe->pe32Plus ? 0x20Bu : 0x10Bu, ref.magic);
  EXPECT_EQ(pe->exports, ref.exports);
  std::map<std::pair<std::string, uint32_t>, std::vector<uint8_t>> ours;
  for (const PeResource& r : pe->resources) ours[{r.type, r.id}] = ViewBytes(r.data);
  EXPECT_EQ(ours, ref.resources);
}

constexpr uint32_t kFilterKind = PIFourCC("8BFM");

// Five resources of which three are usable. The entry point is stored under entryKey, "8664" for
// 64-bit and "wx86" for 32-bit modules, so the same set serves both kinds.
std::vector<PeResourceSpec> ThreeFilters(const char* entryKey) {
  return {
      {"PIPL", 16000, Bytes(PiplBuilder::Filter("Blur", "Soft Blur", "SoftBlur", entryKey))},
      {"PIPL", 16001, Bytes(PiplBuilder::Filter("Blur", "Hard Blur", "HardBlur", entryKey))},
      {"PIPL", 16002, Bytes(PiplBuilder().Kind().Text("name", "Bare").Entry(entryKey, "Bare"))},
      // Not a filter, and a filter whose entry point the module does not export.
      {"PIPL", 16003,
       Bytes(PiplBuilder().Kind("8BIF").Text("name", "Format").Entry(entryKey, "SoftBlur"))},
      {"PIPL", 16004, Bytes(PiplBuilder::Filter("Blur", "Ghost", "Missing", entryKey))},
  };
}

// Joins each filter into one text, which makes failures readable. An empty part leaves its slash,
// so a filter without a category begins with one.
std::vector<std::string> Names(const ModuleInfo& info) {
  std::vector<std::string> out;
  for (const ModuleFilter& f : info.filters)
    out.push_back(f.category + "/" + f.name + "/" + f.entryPoint);
  return out;
}

}  // namespace

TEST(ModuleReader, WindowsModulesReadLikeLlvmReadobjSeesThem) {
  TempDir dir;
  struct Case {
    const char* machine;
    const char* entryKey;
    ModuleFormat format;
    ModuleArch arch;
  };
  for (const Case& c : {Case{"x64", "8664", ModuleFormat::PE32Plus, ModuleArch::X86_64},
                        Case{"x86", "wx86", ModuleFormat::PE32, ModuleArch::X86}}) {
    SCOPED_TRACE(c.machine);
    const std::string path =
        BuildPeModule(dir, std::string("three_") + c.machine, c.machine,
                      {"SoftBlur", "HardBlur", "Bare"}, ThreeFilters(c.entryKey));
    // Confirms first that the structure was read correctly, so that a failure further down points
    // to the interpretation of the property lists.
    ExpectSameAsReadobj(path);
    const auto bytes = ReadBytes(path);
    const auto info = ReadModule(View(bytes));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, c.format);
    EXPECT_EQ(info->arch, c.arch);
    EXPECT_FALSE(info->IsNative());
    // "Format" is missing because its kind is not a filter, and "Ghost" because the module does
    // not export its entry point.
    EXPECT_EQ(Names(*info), (std::vector<std::string>{"Blur/Soft Blur/SoftBlur",
                                                      "Blur/Hard Blur/HardBlur", "/Bare/Bare"}));
  }
}

TEST(ModuleReader, EntryPointPropertyMustMatchTheArchitecture) {
  TempDir dir;
  // A 64-bit module that names its entry point only for 32-bit x86 offers nothing.
  const std::string path =
      BuildPeModule(dir, "wrongarch", "x64", {"SoftBlur"}, ThreeFilters("wx86"));
  const auto bytes = ReadBytes(path);
  const auto info = ReadModule(View(bytes));
  // The module as such is readable; it just offers no filters. A result that is present but empty
  // is different from a file that cannot be read.
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->filters.empty());
}

TEST(ModuleReader, PimiResourcesServeOnlyModulesWithoutPipl) {
  TempDir dir;
  // Category, the 4-marker with its 18 bytes, the one-byte skip, then the name.
  std::vector<uint8_t> full = {3, 0, 'A', 'r', 't', 0, 4, 0};
  // The filling bytes 0xEE and 0x55 are not valid text here, so a reader that skips too few of
  // them would show them in the name.
  full.resize(full.size() + 16, 0xEE);
  const std::vector<uint8_t> tail = {0x55, 3, 0, 'O', 'i', 'l', 0};
  full.insert(full.end(), tail.begin(), tail.end());
  // Begins like the first one and so has a category, but 9 9 is not the marker that introduces a
  // name, so the name stays empty.
  const std::vector<uint8_t> bare = {3, 0, 'X', 0, 9, 9};
  // Does not begin with 3 0, so neither category nor name is read. The resource still counts as a
  // filter.
  const std::vector<uint8_t> none = {7, 0};
  // The old resources name no entry point; it follows from the number, as "ENTRYPOINT1" for the
  // first. The fourth repeats valid content, but the module has no "ENTRYPOINT4", so it must give
  // nothing.
  const std::vector<PeResourceSpec> pimi = {
      {"PIMI", 1, full}, {"PIMI", 2, bare}, {"PIMI", 3, none}, {"PIMI", 4, full}};
  const std::string old =
      BuildPeModule(dir, "old", "x86", {"ENTRYPOINT1", "ENTRYPOINT2", "ENTRYPOINT3"}, pimi);
  ExpectSameAsReadobj(old);
  auto bytes = ReadBytes(old);
  auto info = ReadModule(View(bytes));
  ASSERT_TRUE(info);
  EXPECT_EQ(Names(*info),
            (std::vector<std::string>{"Art/Oil/ENTRYPOINT1", "X//ENTRYPOINT2", "//ENTRYPOINT3"}));

  auto both = pimi;
  // A single PIPL is enough to leave all PIMI resources aside. Otherwise "ENTRYPOINT1" would also
  // be offered as "Art/Oil".
  both.push_back(
      {"PIPL", 16000, Bytes(PiplBuilder::Filter("New", "Newer", "ENTRYPOINT1", "wx86"))});
  const std::string mixed = BuildPeModule(dir, "mixed", "x86", {"ENTRYPOINT1"}, both);
  bytes = ReadBytes(mixed);
  info = ReadModule(View(bytes));
  ASSERT_TRUE(info);
  EXPECT_EQ(Names(*info), (std::vector<std::string>{"New/Newer/ENTRYPOINT1"}));
}

TEST(ModuleReader, NativeModuleReadsLikeReadelfSeesIt) {
  const std::string path = TestModulePath("testfilters.8bf");
  const auto bytes = ReadBytes(path);
  const auto elf = ReadElfModule(View(bytes));
  ASSERT_TRUE(elf);
  EXPECT_TRUE(elf->is64);
  // The ELF number for x86-64, so the test filters have to be built for that architecture.
  EXPECT_EQ(elf->machine, 62);

  // Exports: the defined global functions of the dynamic symbol table, as readelf lists them.
  std::istringstream syms(RunTool("readelf --dyn-syms -W " + path));
  std::vector<std::string> expected;
  std::string line;
  while (std::getline(syms, line)) {
    std::istringstream fields(line);
    std::string num, value, size, type, bind, vis, ndx, name;
    // Headings, blank lines and symbols without a name do not fill all eight fields and are
    // skipped.
    if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name)) continue;
    // "UND" marks functions the module imports; they must not pass for its own.
    if (type == "FUNC" && (bind == "GLOBAL" || bind == "WEAK") && vis == "DEFAULT" && ndx != "UND")
      expected.push_back(name.substr(0, name.find('@')));
  }
  auto ours = elf->exports;
  // The reader and readelf need not list symbols in the same order, so both lists are sorted.
  std::sort(ours.begin(), ours.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ours, expected);
  // Keeps two equally short or empty lists from passing. There are more exports than the eight
  // filters expected below, because an export alone does not make a filter.
  EXPECT_EQ(ours.size(), 12u);

  // The ".pipl" section's bytes as objcopy extracts them, record by record.
  TempDir dir;
  int status = 0;
  RunTool("objcopy -O binary --only-section=.pipl " + path + " " + dir.File("pipl.bin"), &status);
  // Without a successful extraction there is no file to compare with.
  ASSERT_EQ(status, 0);
  const auto section = ReadBytes(dir.File("pipl.bin"));
  // An empty list would skip the loop below and check nothing.
  ASSERT_FALSE(elf->piplRecords.empty());
  // Start of the current record in the section: four bytes in front, then the record's data, then
  // filling up to a multiple of four.
  size_t at = 0;
  for (const ByteView& record : elf->piplRecords) {
    // Must stop the test before the iterators below are formed, as they would otherwise point
    // beyond the section.
    ASSERT_LE(at + 4 + record.size, section.size());
    EXPECT_EQ(std::vector<uint8_t>(section.begin() + long(at) + 4,
                                   section.begin() + long(at + 4 + record.size)),
              ViewBytes(record));
    // Rounds the data up to a multiple of 4. A record of 13 bytes takes 16, so the next one starts
    // 20 bytes further on.
    at += 4 + ((record.size + 3) & ~size_t(3));
  }

  const auto info = ReadModule(View(bytes));
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->IsNative());
  EXPECT_EQ(Names(*info),
            (std::vector<std::string>{
                "Tessa Tests/Invert tiles/InvertTiles", "Tessa Tests/Shift with edges/EdgeShift",
                "Tessa Probes/Half size/HalfSize", "Tessa Probes/Colour probe/ColourProbe",
                "Tessa Probes/Handle stress/HandleStress", "Tessa Probes/Cancel/CancelFilter",
                "Tessa Probes/Error/ErrorFilter", "/No category/PropertyProbe"}));
}

// Each case damages one length or count. The expected result is what could be read before the
// damage, not an empty answer for the whole list.
TEST(PiplParse, EveryLengthIsBoundedByTheResource) {
  const uint32_t entry = PIFourCC("8664");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string category, name, entryPoint;
    // 0 if the reading ended before the kind was found.
    uint32_t kind;
  };
  auto filter = Bytes(PiplBuilder::Filter("Cat", "Name", "Entry"));
  auto countTooBig = filter;
  // Bytes 6 and 7 belong to the number of properties, which now promises far more than follow. The
  // end of the data has to stop the loop, not the count.
  countTooBig[6] = 0xFF;
  countTooBig[7] = 0xFF;
  // The entry point comes last, so its property is the one that no longer fits. Category and name
  // were complete before it and are kept.
  auto cutInLastProperty = std::vector<uint8_t>(filter.begin(), filter.end() - 4);
  // A Pascal length that claims more than the property holds.
  auto longPascal = Bytes(PiplBuilder()
                              .Kind()
                              .Raw("name",
                                   "\xF0"
                                   "Abc",
                                   4)
                              .Entry("8664", "E"));
  // The entry point's name ends at its first NUL, whatever follows.
  auto nulInside = Bytes(PiplBuilder().Kind().Raw("8664", "Real\0Junk", 9));
  // The same key from another vendor has another meaning, so "Bad" must be passed over and must
  // not block the "Good" that follows.
  auto foreignVendor = Bytes(PiplBuilder()
                                 .Kind()
                                 .Raw("name",
                                      "\x03"
                                      "Bad",
                                      4, "XXXX")
                                 .Text("name", "Good"));
  // Reading stops once all four items were seen.
  auto afterAllFour = Bytes(PiplBuilder::Filter("C", "First", "E").Text("name", "Second"));
  auto hugeLength = filter;
  // Sets the lowest and the highest byte of the first property's length. The value exceeds two
  // billion but is still positive as a signed number, so a test for negative lengths would not
  // catch it, and adding it to a position could overflow 32 bits.
  hugeLength[10 + 12] = 0xFF;
  hugeLength[10 + 15] = 0x7F;
  const std::vector<Case> cases = {
      {"whole", filter, "Cat", "Name", "Entry", kFilterKind},
      {"count beyond the properties", countTooBig, "Cat", "Name", "Entry", kFilterKind},
      {"last property cut", cutInLastProperty, "Cat", "Name", "", kFilterKind},
      {"Pascal length beyond data", longPascal, "", "Abc", "E", kFilterKind},
      {"NUL inside the entry name", nulInside, "", "", "Real", kFilterKind},
      {"foreign vendor", foreignVendor, "", "Good", "", kFilterKind},
      {"items after all four", afterAllFour, "C", "First", "E", kFilterKind},
      {"first length huge", hugeLength, "", "", "", 0},
      {"too short for a count", {1, 0, 0}, "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PluginResourceDesc d = ParsePipl(View(c.bytes), entry);
    EXPECT_EQ(d.category, c.category);
    EXPECT_EQ(d.name, c.name);
    EXPECT_EQ(d.entryPoint, c.entryPoint);
    EXPECT_EQ(d.kind, c.kind);
  }
}

TEST(PiplParse, Latin1TextsBecomeUtf8) {
  const auto bytes = Bytes(PiplBuilder().Kind().Text("name", "Caf\xE9"));
  // No entry point is asked for with key 0, yet the name is still read. The single byte E9 becomes
  // the two bytes C3 A9.
  EXPECT_EQ(ParsePipl(View(bytes), 0).name, "Caf\xC3\xA9");
}

// Every prefix and a deterministic series of damaged copies of real modules must read
// without touching memory outside the file (the sanitizers watch).
TEST(ModuleReader, DamagedModulesReadWithoutFault) {
  TempDir dir;
  std::vector<std::vector<uint8_t>> files = {
      ReadBytes(BuildPeModule(dir, "fuzz64", "x64", {"SoftBlur", "HardBlur", "Bare"},
                              ThreeFilters("8664"))),
      ReadBytes(TestModulePath("testfilters.8bf"))};
  // A fixed start value, so a failure comes back with the same bytes in the next run.
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps around by definition, so the sequence is the same on every platform.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const auto& file : files) {
    // Cuts at every byte of the first 4096, where the headers are, and then at every 97th to keep
    // the running time bounded.
    for (size_t n = 0; n <= file.size(); n += (n < 4096 ? 1 : 97)) {
      // A copy of its own, so that the allocated memory ends where the prefix ends. With a view
      // into the whole file, a read beyond the prefix would still hit valid memory and go
      // unnoticed.
      std::vector<uint8_t> prefix(file.begin(), file.begin() + long(n));
      ReadModule(View(prefix));
    }
    for (int round = 0; round < 3000; ++round) {
      // Starts from the intact file each round. Accumulated damage would soon ruin the headers,
      // and the deeper code would no longer be reached.
      std::vector<uint8_t> damaged = file;
      // Uses the upper bits for the value, since the low bits of such a generator repeat after
      // short periods. From C++17 on the right side is evaluated first, so the order of the two
      // draws is fixed.
      for (int k = 0; k < 4; ++k) damaged[next() % damaged.size()] = uint8_t(next() >> 16);
      // The result is ignored on purpose: a damaged file may still be readable, and either answer
      // is fine.
      ReadModule(View(damaged));
    }
  }
}

// Discovery reads files from anywhere at every start: a module that declares more than
// any module needs yields a bounded list, names too long to be an entry point are not
// taken, and an oversized property list is not parsed.
TEST(ModuleReader, WorkPerModuleIsBounded) {
  TempDir dir;
  // One byte above the limit, so the check is tested right at its edge.
  const std::string longName(kMaxEntryPointBytes + 1, 'L');
  std::vector<PeResourceSpec> resources;
  // All of these share one text and one entry point, so the list is cut by the limit and not by
  // the content. The ids must stay below 5000, where the two special resources follow.
  for (uint32_t id = 1; id <= kMaxModuleFilters + 20; ++id)
    resources.push_back({"PIPL", id, Bytes(PiplBuilder::Filter("Many", "Item", "Short"))});
  // The long name is also among the module's exports below, so a missing export cannot be the
  // reason for refusing it.
  resources.push_back({"PIPL", 5000, Bytes(PiplBuilder::Filter("Long", "Long", longName.c_str()))});
  std::vector<uint8_t> huge = Bytes(PiplBuilder::Filter("Huge", "Huge", "Huge"));
  // Adds zeros behind a complete property list. The list would parse well, so nothing but its size
  // can keep it out.
  huge.resize(kMaxPiplBytes + 4, 0);
  resources.push_back({"PIPL", 5001, huge});
  const std::string path =
      BuildPeModule(dir, "many", "x64", {"Short", longName, "Huge"}, resources);
  const auto bytes = ReadBytes(path);
  const auto info = ReadModule(View(bytes));
  ASSERT_TRUE(info);
  // Exactly the limit: the reader keeps the first ones and does not reject the whole module.
  ASSERT_EQ(info->filters.size(), kMaxModuleFilters);
  for (const ModuleFilter& f : info->filters) EXPECT_EQ(f.entryPoint, "Short");

  // Without the many, the long name and the oversized list still give nothing.
  const std::string few = BuildPeModule(dir, "few", "x64", {longName, "Huge"},
                                        {resources[resources.size() - 2], resources.back()});
  const auto fewBytes = ReadBytes(few);
  const auto fewInfo = ReadModule(View(fewBytes));
  ASSERT_TRUE(fewInfo);
  EXPECT_TRUE(fewInfo->filters.empty());
}
