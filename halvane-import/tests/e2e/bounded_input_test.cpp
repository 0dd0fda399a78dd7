// The importer reads its inputs with the window manager's bounded reader: a
// keys file far larger than any real one (here 100 MB) is refused at once and
// reported like an unreadable file, and the rest is converted as usual.
#include <unistd.h>

#include "support/xserver.h"

namespace halvane::e2e {
namespace {

TEST(ImportBoundedInput, AHugeInputFileIsReportedLikeAnUnreadableOne) {
    TempDir dir;
    const fs::path in = dir.path() / "fluxbox";
    write_file(in / "menu", "[begin] (Fluxbox)\n[exec] (Editor) {xedit}\n[end]\n");
    write_file(in / "keys", "Mod4 Return :Exec xterm\n");
    // Sparse: it costs the disk nothing, but reading it whole costs the memory.
    ASSERT_EQ(::truncate((in / "keys").c_str(), 100'000'000), 0);
    Env env{"PATH=/usr/bin:/bin", "HOME=" + dir.path().string()};
    for (const char* n : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = getenv(n)) env_set(env, n, v);

    const auto r = run({HALVANE_IMPORT_BIN, "--dry-run", "--in", in.string()}, env, dir.path());
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    // There, but not read: the report says why rather than calling it absent.
    EXPECT_NE(r.out.find("#   keys      cannot read " + (in / "keys").string() + ": file is larger than"),
              std::string::npos)
        << r.out.substr(0, 4000);
    EXPECT_NE(r.out.find("#   menu      1 launcher entr(ies)\n"), std::string::npos) << r.out.substr(0, 4000);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace halvane::e2e
