#pragma once

// The three-way segment picker of the list: "All", "Projects" and "Services", each with its
// count; the selected one stands on a raised light capsule.

#include "PortStoreTypes.h"
#include "SegmentedControl.h"

namespace TideWarden {
class PortStore;
}

namespace TideWarden::Popover {

using Views::SegmentButton;

class SegmentPicker : public Views::SegmentedControl
{
    Q_OBJECT

public:
    explicit SegmentPicker(PortStore &store, QWidget *parent = nullptr);

    const QList<SegmentButton *> &buttons() const { return segments(); }
    // Reads the counts and the selected segment again.
    void refresh();

private:
    PortStore &m_store;
};

} // namespace TideWarden::Popover
