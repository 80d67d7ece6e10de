#pragma once

// The three cards under the detail screen's buttons: the project (folder, branch, how it was
// recognised, buttons that open the folder), the process (command line, ids, user, live CPU
// and memory, start) and the listening sockets. Each is built once and updated in place when
// the listener of a newer scan or a newer statistics sample arrives.

#include "Accessibility.h"
#include "PortStore.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace TideWarden::Views {
class CardDivider;
class ColorLabel;
class InfoCard;
class KVRow;
class SelectableText;
} // namespace TideWarden::Views

namespace TideWarden::Popover {

class ChipButton;

// A caption over a card.
class DetailSection : public QWidget
{
    Q_OBJECT

public:
    DetailSection(const QString &title, int bottomMargin, QWidget *parent = nullptr);

protected:
    Views::InfoCard *card() const { return m_card; }
    // Adds a key/value row followed by a divider, both hidden until shown.
    Views::KVRow *addRow(const QString &key, bool mono, bool followedByDivider);
    void setRowShown(Views::KVRow *row, bool shown);

private:
    Views::InfoCard *m_card;
    QHash<Views::KVRow *, Views::CardDivider *> m_dividers;
};

class ProjectSection : public DetailSection
{
    Q_OBJECT

public:
    ProjectSection(PortStore &store, QWidget *parent = nullptr);
    void setListener(const PortStore::ListeningPort &listener);

private:
    PortStore &m_store;
    PortStore::ListeningPort m_listener;
    Views::KVRow *m_folder;
    Views::KVRow *m_branch;
    Views::KVRow *m_detectedBy;
    QWidget *m_chips;
};

class ProcessSection : public DetailSection
{
    Q_OBJECT

public:
    explicit ProcessSection(QWidget *parent = nullptr);
    // The start is written relative to `now`.
    void setListener(const PortStore::ListeningPort &listener, const QDateTime &now);
    void setStats(const std::optional<PortStore::ProcessStats> &stats);

private:
    Views::KVRow *m_command;
    Views::SelectableText *m_commandLine;
    Views::KVRow *m_parent;
    Views::KVRow *m_user;
    Views::KVRow *m_stats;
    Views::KVRow *m_started;
};

// The socket rows of the Sockets card, painted: a process may hold thousands of sockets, and
// a widget per row would have Qt lay out and clip thousands of siblings on every scan. Only
// the rows in the exposed part are drawn. One selectable text lies over the row under the
// pointer, so the address there can be selected and copied as anywhere else on the screen.
// Static text to assistive technologies, a line per socket.
class SocketRows : public QWidget, public Views::AccessibleText
{
    Q_OBJECT

public:
    explicit SocketRows(QWidget *parent = nullptr);

    void setSockets(const QList<TideWardenKit::SocketInfo> &sockets);
    qsizetype count() const { return m_sockets.size(); }
    QString address(qsizetype row) const;
    QString protocol(qsizetype row) const;
    // Every row is this high, with a divider between two rows.
    int rowHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QString accessibleText() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The row under `y`, if any.
    std::optional<qsizetype> rowAt(int y) const;
    QRect addressRect(qsizetype row) const;
    QRect protocolRect(qsizetype row) const;
    void placeSelectable(qsizetype row);
    void measure();

    QList<TideWardenKit::SocketInfo> m_sockets;
    QFont m_protocolFont;
    int m_addressHeight = 0;
    int m_protocolHeight = 0;
    Views::SelectableText *m_selectable;
    qsizetype m_selectableRow = -1;
};

class SocketsSection : public DetailSection
{
    Q_OBJECT

public:
    explicit SocketsSection(QWidget *parent = nullptr);
    void setListener(const PortStore::ListeningPort &listener);
    SocketRows *rows() const { return m_rows; }

private:
    SocketRows *m_rows;
};

} // namespace TideWarden::Popover
