#pragma once

// What the list area shows after the first scan when no row is to be shown: a search that
// matches nothing, or a machine where nothing listens, with an offer to show the system
// listeners that the settings hide.

#include <QWidget>

class QAbstractButton;

namespace TideWarden {
class AppSettings;
class PortStore;
} // namespace TideWarden

namespace TideWarden::Views {
class ColorLabel;
class SymbolView;
} // namespace TideWarden::Views

namespace TideWarden::Popover {

class EmptyState : public QWidget
{
    Q_OBJECT

public:
    EmptyState(PortStore &store, AppSettings &settings, QWidget *parent = nullptr);

    // Reads the query and the settings again.
    void refresh();
    QString title() const;
    QString explanation() const;
    QAbstractButton *showSystemButton() const { return m_showSystem; }
    bool isSearching() const { return m_searching; }

private:
    PortStore &m_store;
    AppSettings &m_settings;
    bool m_searching = false;
    QWidget *m_circle;
    Views::SymbolView *m_symbol;
    Views::ColorLabel *m_title;
    Views::ColorLabel *m_explanation;
    QAbstractButton *m_showSystem;
    QWidget *m_showSystemBox;
};

} // namespace TideWarden::Popover
