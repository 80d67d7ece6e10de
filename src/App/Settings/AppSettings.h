#pragma once

// The one holder of the current settings document while the program runs. Every change
// goes through it, is saved at once when the holder persists, and is announced with
// dataChanged(), also when the new document equals the old one. It also builds the
// engine's option records from the document, afresh on every call.

#include "SettingsData.h"

#include "FilterRules.h"

#include <QObject>

namespace TideWardenKit {
struct KillOptions;
struct ScanOptions;
} // namespace TideWardenKit

namespace TideWarden {

class AppSettings : public QObject
{
    Q_OBJECT

public:
    // Saves nothing at construction.
    AppSettings(SettingsData data, bool persist, QObject *parent = nullptr);

    const SettingsData &data() const { return m_data; }
    bool persist() const { return m_persist; }

    // Replaces the whole document.
    void setData(SettingsData data);
    // Changes the document in place, e.g. update([](SettingsData &d) { d.playSound = true; });
    // the same as assigning the changed document.
    template <typename Change> void update(Change &&change)
    {
        change(m_data);
        commit();
    }

    TideWardenKit::ScanOptions scanOptions() const;
    TideWardenKit::KillOptions killOptions() const;
    TideWardenKit::FilterRules filterRules() const;

    // From a refused save (a read-only config folder, say) until one goes through again:
    // meanwhile the changes live in memory only, and each change tries again to save the
    // whole document.
    bool savesRefused() const { return m_refusing; }
    // What the user is told while saves are refused.
    static QString refusalTitle();
    static QString refusalDetail();

signals:
    void dataChanged();
    // savesRefused() changed; announced before the change's dataChanged().
    void saveStateChanged();

private:
    void commit();

    SettingsData m_data;
    const bool m_persist;
    bool m_refusing = false;
};

} // namespace TideWarden
