#include "SegmentPicker.h"

#include "PortStore.h"

using namespace Qt::StringLiterals;

namespace TideWarden::Popover {

namespace {
// The segments in the order the picker shows them.
constexpr Segment order[] = {Segment::all, Segment::projects, Segment::services};
} // namespace

SegmentPicker::SegmentPicker(PortStore &store, QWidget *parent)
    : SegmentedControl({u"All"_s, u"Projects"_s, u"Services"_s}, Views::SegmentStyle::capsules,
                       parent),
      m_store(store)
{
    // The store ignores the segment already selected: a second click writes nothing.
    connect(this, &SegmentedControl::segmentClicked, this,
            [this](int index) { m_store.setSegment(order[index]); });
    refresh();
}

void SegmentPicker::refresh()
{
    const PortStore::Counts counts = m_store.counts();
    const int perSegment[] = {counts.all, counts.projects, counts.services};
    for (int i = 0; i < count(); ++i) {
        segment(i)->setCount(perSegment[i]);
        if (order[i] == m_store.segment())
            setCurrentIndex(i);
    }
}

} // namespace TideWarden::Popover
