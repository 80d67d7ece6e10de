#pragma once

// The panel's main screen: the header with the listener count, the search field, the three
// counted segments, the "Projects" and "Services" sections of rows (or a spinner before the
// first scan, or the empty state), the toast of the last action and the footer. The list
// measures its rows and takes their height, between 60 and 440; beyond that it scrolls.
//
// Built once; every store or settings change updates it in place, and rows are kept per
// listener id.

#include "Models.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace TideWarden {
class AppSettings;
class PortStore;
} // namespace TideWarden

namespace TideWarden::Views {
class ColorLabel;
class Hover;
class TextToolButton;
class Spinner;
} // namespace TideWarden::Views

namespace TideWarden::Popover {

class EmptyState;
class PortRowView;
class SegmentPicker;
class ToastBar;

class ListScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumListHeight = 60;
    static constexpr int maximumListHeight = 440;

    ListScreen(PortStore &store, AppSettings &settings, std::function<void()> quit,
               QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // The rows in the order shown. Only the listeners in and around the visible part of
    // the list have one.
    QList<PortRowView *> rows() const;
    PortRowView *row(const QString &id) const { return m_rows.value(id); }
    EmptyState *emptyState() const { return m_empty; }
    ToastBar *toastBar() const { return m_toast; }
    Views::Spinner *loadingSpinner() const { return m_loading; }
    // The height the list of rows takes on screen.
    int listHeight() const;
    QString summary() const;
    QString footerCaption() const;
    Views::TextToolButton *killAllButton() const { return m_killAll; }
    Views::TextToolButton *quitButton() const { return m_quitButton; }
    // The label of each segment button ("All", "Projects", "Services") and its count.
    SegmentPicker *segments() const { return m_segments; }

    // Moves the keyboard focus into the search field, unless a confirmation card holds it.
    void focusSearch();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *buildHeader();
    QWidget *buildSearchField();
    QWidget *buildFooter();
    QWidget *sectionHeader(const QString &title, const QString &caption);
    void refresh();
    void refreshRows();
    void placeRows();
    void chainRows();
    // Tells assistive technologies that the field has the keyboard, when an opening of
    // the panel has not told them yet and the field has it.
    void announceSearch();
    void refreshToast();
    // Slides the bar out; its place stays while the pointer is over the screen.
    void dismissToast();
    // Lets the toast's place close again, at once when no bar is in it.
    void releaseToastPlace();

    static constexpr int toastSlide = 12;   // points the bar travels
    static constexpr int toastMotion = 200; // ms

    PortStore &m_store;
    AppSettings &m_settings;
    std::function<void()> m_quit;

    Views::ColorLabel *m_summary = nullptr;
    QLineEdit *m_search = nullptr;
    SegmentPicker *m_segments = nullptr;
    Views::Spinner *m_loading = nullptr;
    QWidget *m_loadingBox = nullptr;
    EmptyState *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_projectsHeader = nullptr;
    QWidget *m_servicesHeader = nullptr;
    QList<TideWardenKit::ListeningPort> m_shownProjects;
    QList<TideWardenKit::ListeningPort> m_shownServices;
    int m_rowHeight = 0; // measured from the first row made
    QHash<QString, PortRowView *> m_rows;
    QWidget *m_toastBox = nullptr;
    ToastBar *m_toast = nullptr;
    QUuid m_shownToast;
    Views::Hover *m_pointerOver = nullptr;
    Views::TextToolButton *m_killAll = nullptr;
    Views::ColorLabel *m_caption = nullptr;
    Views::TextToolButton *m_quitButton = nullptr;
    bool m_announceSearch = false;
};

} // namespace TideWarden::Popover
