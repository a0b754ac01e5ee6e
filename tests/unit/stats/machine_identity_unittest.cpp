// The machine identifier over a fake "sys/class/net" in the machine root:
// which adapters count, the virtual-machine exclusions, the fallbacks, the
// order, and the computation once per process.
#include "stats/machine_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "system/host/machine_root.h"
#include "system/network_adapters.h"

namespace {

namespace fs = std::filesystem;

// Where the adapter's "device" link points.
enum class Bus {
  kNone,  // a virtual interface: no device at all
  kPci,   // physical by both tests
  kUsb,   // a device, not below a PCI bus: physical by class only
};

// Each field becomes a file under sys/class/net/<name>; bus decides whether a device link is made
// and where it points.
struct FakeAdapter {
  std::string name;
  std::string mac;  // as sysfs writes it, "aa:bb:cc:dd:ee:ff"
  int ifindex;
  Bus bus;
  int type = 1;  // ARPHRD_ETHER
};

// Builds "<root>/sys/class/net" for one scope; the computed identifier is
// forgotten on both ends so every case computes afresh.
class FakeNetClass {
 public:
  explicit FakeNetClass(const std::vector<FakeAdapter>& adapters) {
    // GetMachineId keeps a computed identifier for the process, so it is forgotten before the tree
    // is built or a case would get an earlier case's result.
    ForgetMachineIdForTesting();
    const fs::path net = Sys() / "class" / "net";
    fs::create_directories(net);
    for (const FakeAdapter& adapter : adapters) {
      const fs::path folder = net / adapter.name;
      fs::create_directories(folder);
      std::ofstream(folder / "address") << adapter.mac << "\n";
      std::ofstream(folder / "ifindex") << adapter.ifindex << "\n";
      std::ofstream(folder / "type") << adapter.type << "\n";
      if (adapter.bus == Bus::kNone) continue;
      // PCI devices go under a pci0000:00 tree and the rest under platform/usb1, which is what
      // lets the two physical tests tell them apart.
      const fs::path device = adapter.bus == Bus::kPci
                                  ? Sys() / "devices" / "pci0000:00" / ("0000:00:0" + adapter.name)
                                  : Sys() / "devices" / "platform" / "usb1" / adapter.name;
      fs::create_directories(device);
      fs::create_directory_symlink(device, folder / "device");
    }
  }
  ~FakeNetClass() {
    // Errors are ignored so the destructor never throws, and the identifier is forgotten again so
    // a later test does not inherit this one.
    std::error_code ignored;
    fs::remove_all(Sys(), ignored);
    ForgetMachineIdForTesting();
  }
  // Copying is deleted so only one object removes the tree and clears the identifier.
  FakeNetClass(const FakeNetClass&) = delete;
  FakeNetClass& operator=(const FakeNetClass&) = delete;

  static fs::path Sys() { return fs::path(MachineRoot()) / "sys"; }
};

TEST(MachineIdentityTest, FormatsMacTexts) {
  // Output is lower case and dash-separated, with exactly six bytes: bytes past six are dropped
  // and missing ones are filled with 00.
  EXPECT_EQ(FormatMacText({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), "00-1a-2b-3c-4d-5e");
  EXPECT_EQ(FormatMacText({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02}), "ff-ff-ff-ff-ff-ff");
  EXPECT_EQ(FormatMacText({0x08}), "08-00-00-00-00-00");
}

TEST(MachineIdentityTest, EveryVirtualPrefixExcludesWhateverItsCase) {
  const char* const kVirtual[] = {"00-05-69-01-02-03", "00-0c-29-01-02-03", "00-50-56-01-02-03",
                                  "00-1c-14-01-02-03", "00-1c-42-01-02-03", "00-03-ff-01-02-03",
                                  "00-0f-4b-01-02-03", "00-16-3e-01-02-03", "08-00-27-01-02-03",
                                  "00-0C-29-01-02-03"};
  // Every listed prefix counts, the upper-case 00-0C-29 as well as its lower-case form.
  for (const char* mac : kVirtual) EXPECT_TRUE(HasVirtualAdapterPrefix(mac)) << mac;
  // A substring test, as it always was: the prefix may stand anywhere.
  EXPECT_TRUE(HasVirtualAdapterPrefix("aa-00-50-56-bb-cc"));
  // Near misses differing in one digit, and the empty string, are not virtual.
  const char* const kOthers[] = {"00-1a-2b-3c-4d-5e", "00-50-57-01-02-03", "08-00-28-00-00-00", ""};
  for (const char* mac : kOthers) EXPECT_FALSE(HasVirtualAdapterPrefix(mac)) << mac;
}

TEST(MachineIdentityTest, HostAdapterListAndPhysicalTests) {
  // lo has a non-default type and an all-zero address, tun0 an empty address and bad0 only five
  // bytes, so only eth0 and wlan0 should be listed.
  FakeNetClass net({{"lo", "00:00:00:00:00:00", 1, Bus::kNone, 772},
                    {"wlan0", "08:60:6e:11:22:33", 3, Bus::kUsb},
                    {"eth0", "00:1a:2b:3c:4d:5e", 2, Bus::kPci},
                    {"tun0", "", 4, Bus::kNone},
                    {"bad0", "00:1a:2b:3c:4d", 5, Bus::kNone}});
  std::vector<NetworkAdapter> adapters;
  ASSERT_TRUE(ListNetworkAdapters(adapters));
  // ifindex order; no loopback, none without a six-byte address.
  ASSERT_EQ(adapters.size(), 2u);
  EXPECT_EQ(adapters[0].name, "eth0");
  EXPECT_EQ(adapters[0].address, (std::vector<uint8_t>{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}));
  EXPECT_EQ(adapters[1].name, "wlan0");

  // eth0 sits under PCI and counts as physical by both tests, wlan0 under USB only by the class
  // test, and lo, with no device link, by neither.
  EXPECT_TRUE(IsPhysicalByConnection("eth0"));
  EXPECT_TRUE(IsPhysicalByClassKey("eth0"));
  EXPECT_FALSE(IsPhysicalByConnection("wlan0"));
  EXPECT_TRUE(IsPhysicalByClassKey("wlan0"));
  EXPECT_FALSE(IsPhysicalByConnection("lo"));
  EXPECT_FALSE(IsPhysicalByClassKey("lo"));
  // Names never lead out of the folder.
  for (const char* name : {"", ".", "..", "../net/eth0", "eth0/..", "missing"}) {
    EXPECT_FALSE(IsPhysicalByConnection(name)) << name;
    EXPECT_FALSE(IsPhysicalByClassKey(name)) << name;
  }
}

// The cases trace the rule: physical adapters by either test, sorted and joined with ':'; with
// none, the first three by ifindex less those with a virtual prefix, sorted; if that leaves none,
// FirstThreeMacs unchanged. In the upper-case fallback case a and b are virtual, d is fourth, so
// only c remains.
TEST(MachineIdentityTest, IdentifierByCase) {
  const struct {
    const char* what;
    std::vector<FakeAdapter> adapters;
    const char* id;
  } kCases[] = {
      {"only adapter virtual, none physical: FirstThreeMacs keeps it",
       {{"vm0", "00:50:56:aa:bb:cc", 2, Bus::kNone}},
       "00-50-56-aa-bb-cc"},
      {"two physical adapters sorted whatever their order",
       {{"eth1", "08:60:6e:11:22:33", 2, Bus::kPci}, {"eth0", "00:1a:2b:3c:4d:5e", 3, Bus::kPci}},
       "00-1a-2b-3c-4d-5e:08-60-6e-11-22-33"},
      {"physical by both tests listed once",
       {{"eth0", "00:1a:2b:3c:4d:5e", 2, Bus::kPci}},
       "00-1a-2b-3c-4d-5e"},
      {"physical by class only counts",
       {{"usb0", "02:00:00:00:00:01", 2, Bus::kUsb},
        {"dummy0", "02:00:00:00:00:02", 3, Bus::kNone}},
       "02-00-00-00-00-01"},
      {"physical adapters win over the fallback list",
       {{"dummy0", "02:00:00:00:00:09", 2, Bus::kNone},
        {"eth0", "0a:00:00:00:00:01", 3, Bus::kPci}},
       "0a-00-00-00-00-01"},
      {"a virtual physical-looking adapter still counts when physical",
       {{"eth0", "08:00:27:00:00:01", 2, Bus::kPci}},
       "08-00-27-00-00-01"},
      {"fallback: the first three, less the virtual ones (upper-case prefixes too)",
       {{"a", "00:0c:29:00:00:01", 2, Bus::kNone},
        {"b", "00:1c:42:00:00:02", 3, Bus::kNone},
        {"c", "0c:00:00:00:00:03", 4, Bus::kNone},
        {"d", "0b:00:00:00:00:04", 5, Bus::kNone}},
       "0c-00-00-00-00-03"},
      {"fallback sorted",
       {{"a", "0f:00:00:00:00:01", 2, Bus::kNone},
        {"b", "0e:00:00:00:00:02", 3, Bus::kNone},
        {"c", "0d:00:00:00:00:03", 4, Bus::kNone},
        {"d", "01:00:00:00:00:04", 5, Bus::kNone}},
       "0d-00-00-00-00-03:0e-00-00-00-00-02:0f-00-00-00-00-01"},
      {"first three all virtual: FirstThreeMacs without exclusions",
       {{"a", "00:16:3e:00:00:01", 2, Bus::kNone},
        {"b", "00:03:ff:00:00:02", 3, Bus::kNone},
        {"c", "00:0f:4b:00:00:03", 4, Bus::kNone},
        {"d", "01:00:00:00:00:04", 5, Bus::kNone}},
       "00-03-ff-00-00-02:00-0f-4b-00-00-03:00-16-3e-00-00-01"},
      {"no adapters at all", {}, ""},
  };
  // Each case builds its own tree and clears the cached identifier, so GetMachineId computes from
  // that case alone.
  for (const auto& c : kCases) {
    FakeNetClass net(c.adapters);
    EXPECT_EQ(GetMachineId(), c.id) << c.what;
  }
}

TEST(MachineIdentityTest, FirstThreeMacsInListOrderWithoutExclusions) {
  FakeNetClass net({{"d", "01:00:00:00:00:04", 5, Bus::kPci},
                    {"a", "00:50:56:00:00:01", 2, Bus::kNone},
                    {"c", "00:0c:29:00:00:03", 4, Bus::kNone},
                    {"b", "ff:00:00:00:00:02", 3, Bus::kNone}});
  // The three lowest ifindexes (2, 3, 4) are taken in that order, virtual prefixes kept; d, at 5,
  // is left out though it sits on PCI.
  EXPECT_EQ(FirstThreeMacs(), "00-50-56-00-00-01:ff-00-00-00-00-02:00-0c-29-00-00-03");
}

TEST(MachineIdentityTest, ComputedOnceUnlessEmpty) {
  FakeNetClass none({});
  EXPECT_EQ(GetMachineId(), "");
  // An empty identifier is computed again on the next call.
  const fs::path folder = FakeNetClass::Sys() / "class" / "net" / "eth0";
  // The adapter folder gets only an address file, yet it is found, because the empty earlier
  // result was not kept.
  fs::create_directories(folder);
  std::ofstream(folder / "address") << "00:1a:2b:3c:4d:5e\n";
  EXPECT_EQ(GetMachineId(), "00-1a-2b-3c-4d-5e");
  // Once found, it stays for the process.
  fs::remove_all(folder);
  // The removed folder does not change the answer: the found identifier stays for the process.
  EXPECT_EQ(GetMachineId(), "00-1a-2b-3c-4d-5e");
}

TEST(MachineIdentityTest, ConcurrentFirstCallersAgree) {
  FakeNetClass net({{"eth0", "00:1a:2b:3c:4d:5e", 2, Bus::kPci}});
  std::vector<std::string> ids(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so the eight results can be compared once all threads
  // have joined.
  for (std::string& id : ids) threads.emplace_back([&id] { id = GetMachineId(); });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& id : ids) EXPECT_EQ(id, "00-1a-2b-3c-4d-5e");
}

}  // namespace
