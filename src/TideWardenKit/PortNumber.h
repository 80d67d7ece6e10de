#pragma once

// The one reading of a port number from text, for command lines, the settings forms and the
// search field alike. Its rules differ only where those texts differ: what a person typed
// may carry spaces or tabs at its ends, and a command line or a range field may write zero
// as "-0".

#include "Models.h"

#include <QStringView>

#include <optional>

namespace TideWardenKit {

// Without the spaces and tabs at either end, as typed text is taken; line breaks stay.
QStringView trimmedBlanks(QStringView text);

namespace PortNumber {

struct Rules
{
    // Spaces and tabs at either end are ignored (line breaks are not).
    bool trimBlanks = false;
    // A "-" is taken before digits that are all zeros, which name port 0.
    bool minusBeforeZero = false;
};

// Decimal digits with an optional leading "+", any number of leading zeros, from 0 to 65535;
// nothing else.
std::optional<Port> parse(QStringView text, Rules rules = {});

} // namespace PortNumber
} // namespace TideWardenKit
