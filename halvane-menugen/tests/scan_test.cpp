/*
 * Tests the desktop-entry scanner and icon lookup: the order of application directories, shadowing
 * by desktop id, TryExec checks, link and loop handling, walking depth, and the per-run icon
 * cache. ScanTest points HOME and the two data directories into root through EnvVar guards made in
 * SetUp and released in reverse order in TearDown. Each test writes entries or icon files under
 * root, then calls a desktop:: function directly or goes through menu(). menu() runs a full scan,
 * turns each bucket into one "label: name name" line and leaves that scan's verbose log in `log`
 * for the tests that read it.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "categories.h"
#include "desktop.h"
#include "menugen_support.h"
#include "paths.h"

using namespace halvane::menugen;
using namespace menugen_test;

namespace {

// HOME and two data directories inside the scratch directory.
class ScanTest : public TempDirTest {
protected:
    // XDG_DATA_HOME is unset, so the user directory falls back to HOME/.local/share, which is what
    // user_apps() names. sys1 is listed before sys2, so sys1 entries shadow sys2 ones.
    void SetUp() override {
        TempDirTest::SetUp();
        home.emplace("HOME", (root / "home").string());
        data_home.emplace("XDG_DATA_HOME", std::nullopt);
        data_dirs.emplace("XDG_DATA_DIRS", (root / "sys1").string() + ":" + (root / "sys2").string());
    }
    // Guards go in the reverse order of SetUp, and before the base class tears root down.
    void TearDown() override {
        data_dirs.reset();
        data_home.reset();
        home.reset();
        TempDirTest::TearDown();
    }
    fs::path user_apps() const { return root / "home/.local/share/applications"; }
    fs::path sys1() const { return root / "sys1/applications"; }
    fs::path sys2() const { return root / "sys2/applications"; }

    // "Bucket: name name ..." per bucket.
    std::vector<std::string> menu(std::span<const fs::path> extra = {}) {
        // Cleared first so the log holds only this scan's lines.
        log.str("");
        std::vector<std::string> out;
        for (const Bucket& b : desktop::scan(extra, &log)) {
            std::string line = b.label + ":";
            for (const auto& e : b.entries) line += " " + e.name;
            out.push_back(line);
        }
        return out;
    }

    // Optionals so each guard can be built after the base SetUp has made root, and dropped before
    // the base TearDown runs.
    std::optional<EnvVar> home, data_home, data_dirs;
    std::ostringstream log;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(ScanTest, DirectoriesInOrder) {
    const fs::path h = root / "home";
    auto dirs = [](std::span<const fs::path> extra = {}) {
        std::vector<std::string> out;
        for (const auto& d : desktop::application_dirs(extra)) out.push_back(d.string());
        return out;
    };
    const std::string fp_user = (h / ".local/share/flatpak/exports/share/applications").string();
    const std::string fp = "/var/lib/flatpak/exports/share/applications", snap = "/var/lib/snapd/desktop/applications";
    {
        // With XDG_DATA_DIRS unset, the two default system data directories follow the user one,
        // and the three fixed export directories come last.
        EnvVar unset("XDG_DATA_DIRS", std::nullopt);
        EXPECT_EQ(dirs(), (Lines{(h / ".local/share/applications").string(), "/usr/local/share/applications",
                                 "/usr/share/applications", fp_user, fp, snap}));
        // An empty value counts as unset: the defaults still come second.
        EnvVar empty("XDG_DATA_DIRS", "");
        EXPECT_EQ(dirs()[1], "/usr/local/share/applications");
    }
    {
        // The trailing ":" leaves an empty element, which yields the relative path "applications".
        // XDG_DATA_HOME replaces the HOME-based user directory.
        EnvVar trailing("XDG_DATA_DIRS", "/a:");
        EnvVar dh("XDG_DATA_HOME", "/dh");
        EXPECT_EQ(dirs(), (Lines{"/dh/applications", "/a/applications", "applications", fp_user, fp, snap}));
    }
    {
        // The flatpak system directory keeps its place among the data directories.
        EnvVar flatpak("XDG_DATA_DIRS", "/var/lib/flatpak/exports/share//");
        // Without HOME, "." stands in for it. Extra directories go at the end with duplicates
        // kept. A fixed export directory already named in XDG_DATA_DIRS is not added again, so the
        // list has six entries.
        EnvVar no_home("HOME", std::nullopt);
        const std::vector<fs::path> extra{"/x", "/x"};
        EXPECT_EQ(dirs(extra), (Lines{"./.local/share/applications", "/var/lib/flatpak/exports/share//applications",
                                      "./.local/share/flatpak/exports/share/applications", snap, "/x", "/x"}));
    }
}

// Expected: UserApp shadows SystemApp. The hidden and no-display copies hide their namesakes
// without showing themselves. KdeSub beats KdeFlat. The Link entry, the .txt file and the bare
// ".desktop" name give nothing.
TEST_F(ScanTest, EarlierDirectoriesShadowLaterOnes) {
    write_app(user_apps() / "app.desktop", "UserApp");
    write_app(sys1() / "app.desktop", "SystemApp");
    write_app(user_apps() / "hidden.desktop", "HiddenCopy", "Hidden=true\n");
    write_app(sys1() / "hidden.desktop", "Hidden");
    write_app(sys1() / "nodisplay.desktop", "NoDisplayCopy", "NoDisplay=true\n");
    write_app(sys2() / "nodisplay.desktop", "NoDisplay");
    // Both have the id kde-foo.desktop; the sub-directory sorts first and wins.
    write_app(sys2() / "kde/foo.desktop", "KdeSub");
    write_app(sys2() / "kde-foo.desktop", "KdeFlat");
    write_app(sys2() / "other.desktop", "Other", "Type=Link\n");
    write_bytes(sys2() / "notes.txt", "");
    write_app(sys2() / ".desktop", "DotOnly");
    EXPECT_EQ(menu(), (Lines{"Other: KdeSub UserApp"}));
}

TEST_F(ScanTest, TryExecNeedsAnInstalledProgram) {
    const fs::path bin = root / "bin";
    write_bytes(bin / "tool", "");
    fs::permissions(bin / "tool", fs::perms::owner_all);
    write_bytes(bin / "plain", "");  // not executable
    fs::create_directory(bin / "dir");
    // The nonexistent directory comes first, so the search has to go on past it to reach `bin`.
    EnvVar path("PATH", "/nonexistent:" + bin.string());
    write_app(sys1() / "a.desktop", "OnPath", "TryExec=tool\n");
    write_app(sys1() / "b.desktop", "Absolute", "TryExec=" + (bin / "tool").string() + "\n");
    write_app(sys1() / "c.desktop", "Missing", "TryExec=no-such-tool\n");
    write_app(sys1() / "d.desktop", "NotExecutable", "TryExec=plain\n");
    write_app(sys1() / "e.desktop", "ADirectory", "TryExec=" + (bin / "dir").string() + "\n");
    write_app(sys1() / "f.desktop", "RelativePath", "TryExec=bin/tool\n");
    write_app(sys1() / "g.desktop", "NoTryExec");
    // A refused copy still shadows its namesake further on.
    write_app(sys2() / "c.desktop", "Shadowed");
    // Only a bare name found as an executable file on PATH, an absolute path, or no TryExec
    // passes. A non-executable file, a directory and a relative path with a slash are refused.
    EXPECT_EQ(menu(), (Lines{"Other: Absolute NoTryExec OnPath"}));
}

// A dangling link and the a/b loop are each logged as rejected and claim no id, so sys1's
// x.desktop still shows as Real. alias.desktop reaches the same file as linked.desktop and adds no
// second Linked.
TEST_F(ScanTest, BrokenLinksAreRejectedAndClaimNothing) {
    fs::create_directories(user_apps());
    fs::create_symlink(root / "nowhere.desktop", user_apps() / "x.desktop");
    fs::create_symlink("b.desktop", user_apps() / "a.desktop");
    fs::create_symlink("a.desktop", user_apps() / "b.desktop");
    write_app(sys1() / "x.desktop", "Real");
    write_app(sys1() / "linked.desktop", "Linked");
    fs::create_directories(sys2());
    fs::create_symlink(sys1() / "linked.desktop", sys2() / "alias.desktop");
    EXPECT_EQ(menu(), (Lines{"Other: Linked Real"}));
    const std::string text = log.str();
    EXPECT_NE(text.find("  REJECT (broken/odd link): " + (user_apps() / "x.desktop").string() + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("  REJECT (broken/odd link): " + (user_apps() / "a.desktop").string() + "\n"),
              std::string::npos);
    // The log also names each directory scanned and each fixed directory that is absent.
    EXPECT_NE(text.find("  scanning: " + sys1().string() + "\n"), std::string::npos);
    EXPECT_NE(text.find("  skip (not found): /var/lib/snapd/desktop/applications\n"), std::string::npos);
}

TEST_F(ScanTest, LinkLoopsEndAndEveryOtherDirectoryIsWalked) {
    write_app(sys1() / "top.desktop", "Top");
    write_app(sys1() / "sub/deep.desktop", "Deep");
    // Walking must end on both loops, while the two links to `shared` are each followed.
    fs::create_directory_symlink("..", sys1() / "sub/up");       // back to an ancestor
    fs::create_directory_symlink(".", sys1() / "self");          // to itself
    write_app(root / "shared/s.desktop", "Shared");
    fs::create_directory_symlink(root / "shared", sys1() / "alias");  // not a loop: walked
    fs::create_directory_symlink(root / "shared", sys1() / "sub/again");  // reachable twice: both walked
    std::vector<fs::path> files;
    desktop::collect_files(sys1(), files);
    // Sorted so the id list does not depend on directory iteration order.
    std::sort(files.begin(), files.end(), path_less);
    std::vector<std::string> ids;
    for (const auto& f : files) ids.push_back(desktop::desktop_id(sys1(), f));
    // Ids join the path components below the base with "-", so sub/again/s.desktop becomes
    // sub-again-s.desktop.
    EXPECT_EQ(ids, (Lines{"alias-s.desktop", "sub-again-s.desktop", "sub-deep.desktop", "top.desktop"}));
    EXPECT_EQ(menu(), (Lines{"Other: Deep Shared Top"}));  // the two Shared entries are the same
}

TEST_F(ScanTest, AChainOfFoldersIsWalkedOnlyAsDeepAsInstallationsGo) {
    // Seven directories below sys1; the chain built next is 200 deep, and only the shallower entry
    // is expected.
    write_app(sys1() / "kde/a/b/c/d/e/f/near.desktop", "Near");
    fs::path deep = sys1();
    for (int i = 0; i < 200; ++i) deep /= "d";
    write_app(deep / "far.desktop", "Far");
    EXPECT_EQ(menu(), (Lines{"Other: Near"}));
}

TEST_F(ScanTest, DesktopIdsAndPathOrder) {
    // A trailing slash on the base is accepted. An invalid UTF-8 byte in a file name becomes
    // U+FFFD in the id.
    EXPECT_EQ(desktop::desktop_id("/a/apps/", "/a/apps/kde/foo.desktop"), "kde-foo.desktop");
    EXPECT_EQ(desktop::desktop_id("apps", "apps/x\xff.desktop"), "x\uFFFD.desktop");
    // "/" ends a component, so a/b.desktop comes before a-c.desktop.
    EXPECT_TRUE(path_less("/d/a/b.desktop", "/d/a-c.desktop"));
    // Doubled and trailing slashes compare equal; a relative and an absolute path do not.
    EXPECT_TRUE(same_path("/usr//share/", "/usr/share"));
    EXPECT_FALSE(same_path("/usr/share", "usr/share"));
}

TEST_F(ScanTest, IconLookup) {
    const fs::path user_icons = root / "home/.local/share/icons/hicolor";
    const fs::path sys_icons = root / "sys1/icons/hicolor";
    write_bytes(user_icons / "16x16/apps/small.png", "");
    write_bytes(sys_icons / "48x48/apps/small.png", "");
    write_bytes(sys_icons / "32x32/apps/sized.png", "");
    write_bytes(sys_icons / "48x48/apps/sized.png", "");
    write_bytes(root / "sys2/icons/hicolor/256x256/apps/big.png", "");
    write_bytes(sys_icons / "48x48/apps/named.png", "");  // looked for as named.png.png
    write_bytes(sys_icons / "48x48/secret.png", "");  // outside the apps directories
    write_bytes(sys_icons / "48x48/apps/sub/x.png", "");
    write_bytes(sys_icons / "48x48/apps/..png", "");
    write_bytes(sys_icons / "48x48/apps/...png", "");
    write_bytes(root / "abs/Icon.PNG", "");
    write_bytes(root / "abs/icon.svg", "");
    auto found = [](std::string_view name) {
        const auto p = desktop::resolve_icon(name);
        return p ? p->string() : "-";
    };
    // The user icon base is searched before the system ones, so its 16x16 icon wins over a 48x48
    // one further on.
    EXPECT_EQ(found("small"), (user_icons / "16x16/apps/small.png").string());  // base before size
    // Within one base, the 48x48 copy is taken over the 32x32 one.
    EXPECT_EQ(found("sized"), (sys_icons / "48x48/apps/sized.png").string());
    EXPECT_EQ(found("big"), (root / "sys2/icons/hicolor/256x256/apps/big.png").string());
    // Absolute names are taken as given only when they are .png (in any case), exist, and contain
    // no ".." component.
    EXPECT_EQ(found((root / "abs/Icon.PNG").string()), (root / "abs/Icon.PNG").string());
    EXPECT_EQ(found((root / "abs/icon.svg").string()), "-");
    EXPECT_EQ(found((root / "abs/../abs/Icon.PNG").string()), "-");
    EXPECT_EQ(found((root / "abs/missing.png").string()), "-");
    // Bare names with an extension, a path separator, "." or "..", and the empty name are all
    // refused.
    for (const char* name : {"", "named.png", "missing", "../secret", "sub/x", ".", ".."})
        EXPECT_EQ(found(name), "-") << name;
    // The view is six bytes long, so it carries the NUL; such a name finds nothing.
    EXPECT_EQ(found(std::string_view("sized\0", 6)), "-");
}

// Within one run a name is looked up once: what the first look-up found
// stands, and the directories are not searched again.
TEST_F(ScanTest, IconLookupsAreCachedPerRun) {
    const fs::path icons = root / "sys1/icons/hicolor";
    write_bytes(icons / "48x48/apps/app.png", "");
    // One cache stands for one run. Its hits and its misses are both kept.
    desktop::IconCache cache;
    EXPECT_EQ(cache.resolve("app"), icons / "48x48/apps/app.png");
    EXPECT_EQ(cache.resolve("late"), std::nullopt);
    fs::remove(icons / "48x48/apps/app.png");
    write_bytes(icons / "32x32/apps/late.png", "");
    // The file is gone and late.png now exists, yet both answers repeat the first look-ups.
    EXPECT_EQ(cache.resolve("app"), icons / "48x48/apps/app.png");
    EXPECT_EQ(cache.resolve("late"), std::nullopt);
    // A new run looks again.
    EXPECT_EQ(desktop::IconCache().resolve("late"), icons / "32x32/apps/late.png");
    // The uncached lookup searches again and finds app.png removed.
    EXPECT_EQ(desktop::resolve_icon("app"), std::nullopt);
}
