// The program's entry. It takes no command line: arguments are never looked at, so none can
// reach the toolkit.
#include "platform/fltk/fltk_backend.h"
#include "platform/forms/application.h"
#include "platform/text/format_settings.h"
#include "shell/test_window.h"

int main() {
  platform::InitializeFormatSettings();
  platform::FltkBackend backend;
  platform::TApplication application(backend);
  platform::Application->Initialize();
  platform::Application->CreateForm(Form1);
  platform::Application->Run();
  return 0;
}
