// A home of the test's own. Every test process that links the child-process support runs, from
// before main, with a private folder standing in for the user's: HOME, the XDG configuration,
// cache, data and state folders below it, and a runtime folder (XDG_RUNTIME_DIR) of its own; the
// user's session bus (DBUS_SESSION_BUS_ADDRESS) is forgotten. So the buses, daemons and programs
// a test starts (every child inherits the process's environment) never read or write the real
// user's desktop settings (dconf's database under XDG_CONFIG_HOME, the accessibility bus's and a
// screen reader's state, input methods' engines), and the test passes whatever those hold. The
// folder goes when the process ends.
#pragma once

#include <filesystem>

namespace test_support {

// The folder that holds this test's home ("home/") and runtime folder ("runtime/").
const std::filesystem::path& TestHomeFolder();

}  // namespace test_support
