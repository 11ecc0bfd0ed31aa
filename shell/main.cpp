// The program's entry. It takes no command line: arguments are never looked at, so none can
// reach the toolkit.
#include <cstdio>
#include <exception>

#include "platform/fltk/fltk_backend.h"
#include "platform/forms/application.h"
#include "platform/text/format_settings.h"
#include "shell/test_window.h"

int main() {
  // First of all: the backend makes sure the standard streams are open before anything else
  // opens a descriptor.
  platform::FltkBackend backend;
  platform::InitializeFormatSettings();
  platform::TApplication application(backend);
  try {
    platform::Application->Initialize();
    platform::Application->CreateForm(Form1);
    platform::Application->Run();
  } catch (const std::exception& failure) {
    // What the program cannot go on after (no memory for the image, fonts that cannot be
    // loaded) leaves the library as an exception and ends the program here, in one line.
    std::fprintf(stderr, "%s: %s\n", application.Title().c_str(), failure.what());
    return 1;
  }
  return 0;
}
