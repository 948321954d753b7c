#pragma once
// Numbers written into text that a machine reads (CSS, scripts, PostScript, PDF). printf's %f and
// %g, std::to_string of a floating value and iostreams follow the process's LC_NUMERIC, and the
// shell runs under the user's locale (gtk_init sets it from the environment): under de, fr, es,
// pt or cs they write "1,0000", which no such reader takes. These forms never look at the locale.

#include <string>

namespace quorva::zahltext {

// `wert` with exactly `stellen` digits after the full stop (none and no stop for 0), rounded to
// the nearest such text as printf rounds; "inf", "-inf" and "nan" for the values that have no
// digits. What printf's "%.<stellen>f" gives in the C locale.
std::string fest(double wert, int stellen);

}  // namespace quorva::zahltext
