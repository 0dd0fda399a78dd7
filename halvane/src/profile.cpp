/*
 * Defines the two edition records and a process-wide atomic slot that chooses one of them;
 * profile() gives the general record until the first set_profile stores an address.
 */
#include "profile.h"

#include <atomic>

#include "config/starter_files.h"

namespace halvane {

const Profile GENERAL_PROFILE{"halvane", "Halvane", config::GENERAL_STARTER_FILES, "bora-black",
                              "HALVANE_LOG"};
const Profile TELEVISION_PROFILE{"sofara", "Halvane Media Center", config::TELEVISION_STARTER_FILES,
                                 "media-center", "SOFARA_LOG"};

namespace cli {

namespace {
std::atomic<const Profile*> cell{nullptr};
}

const Profile& profile() {
    const Profile* p = cell.load();
    return p ? *p : GENERAL_PROFILE;
}

bool set_profile(const Profile& p) {
    const Profile* expected = nullptr;
    // This succeeds only while the slot is null, so a second call fails even with the same record;
    // the stored record must outlive every profile() call.
    return cell.compare_exchange_strong(expected, &p);
}

}  // namespace cli
}  // namespace halvane
