#pragma once
// The desktop shell: hands a URL to the program the user chose for it.

namespace host::shell {

// Starts "xdg-open" (found on PATH) with the target as its one argument; no shell ever sees
// the text, so quotes, spaces and "$(...)" in it stay inert. Does not wait for the opener: its
// end is collected in the background. 0 when it was started, else the error code (ENOENT when
// there is no opener on PATH).
int OpenWithDesktop(const char* target);

}  // namespace host::shell
