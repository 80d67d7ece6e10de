#pragma once

// Names that a process can give itself and the views must show as text, on one line, in the
// order they were written, without disturbing the app's own sentence around them.

namespace OddNames {

// Adds the test data columns "name" (QString, as the process gave it), "shown" (as a view
// shows it on its own) and "inSentence" (as it stands inside a sentence of the app's), and
// one row for each kind of odd name.
void addRows();

} // namespace OddNames
