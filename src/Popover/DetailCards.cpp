/*
 * Builds the project, process and socket cards of a listener's details. Each section creates its
 * rows once, in its constructor; setListener then only fills them in and, for a project, shows or
 * hides them. Sockets are different: SocketRows paints all its rows itself and moves one
 * selectable text widget to the row in use, so that a long list needs no widgets of its own. Its
 * positions all derive from rowHeight(), which rests on the heights that measure() stores.
 */
#include "DetailCards.h"

#include "ChipButton.h"
#include "DetailText.h"
#include "Presentation.h"

#include "CardDivider.h"
#include "ColorLabel.h"
#include "FlowLayout.h"
#include "Fonts.h"
#include "InfoCard.h"
#include "KVRow.h"
#include "Painting.h"
#include "RoundedFill.h"
#include "SectionLabel.h"
#include "Theme.h"

#include "Formatting.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace TideWarden::Popover {

using namespace Views;
namespace Format = TideWardenKit::Format;

namespace {

// The most of a command line that the code block shows: some eighty lines of the card.
constexpr qsizetype commandLineLength = 4096;

// Selectable text that reads from the leading edge in a theme colour of its own, on as many
// lines as it needs.
class LeadingText : public SelectableText
{
public:
    LeadingText(const QFont &font, std::optional<Color> color, QWidget *parent)
        : SelectableText(QString(), font, std::numeric_limits<int>::max() / 1024, commandLineLength,
                         parent),
          m_color(color)
    {
        setTextAlignment(Qt::AlignLeft);
        recolor();
    }

protected:
    // The theme colour may resolve differently under a new palette, so it is looked up again.
    void changeEvent(QEvent *event) override
    {
        SelectableText::changeEvent(event);
        if (event->type() == QEvent::PaletteChange ||
            event->type() == QEvent::ApplicationPaletteChange)
            recolor();
    }

private:
    void recolor()
    {
        if (!m_color)
            return;
        const QColor color = m_color->resolved();
        // setPalette raises a PaletteChange that leads back here; this comparison ends the round.
        if (palette().color(QPalette::Text) == color)
            return;
        QPalette ink = palette();
        ink.setColor(QPalette::Text, color);
        setPalette(ink);
    }

    // Absent: the text keeps the palette's colour, the one SocketRows also paints its addresses
    // with.
    std::optional<Color> m_color;
};

// The command line on its code-coloured ground.
class CodeBlock : public RoundedFill
{
public:
    explicit CodeBlock(QWidget *parent)
        : RoundedFill(Theme::codeBG, 6, parent),
          m_text(new LeadingText(Fonts::mono(11.5), Theme::body, this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(9, 7, 9, 7);
        layout->addWidget(m_text);
    }
    SelectableText *text() const { return m_text; }

private:
    SelectableText *m_text;
};

} // namespace

// The card exists once this base is built, so derived sections can call addRow and card() in their
// member initialisers.
DetailSection::DetailSection(const QString &title, int bottomMargin, QWidget *parent)
    : QWidget(parent), m_card(new InfoCard({}, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *caption = new QWidget(this);
    auto *captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(18, 0, 18, 5);
    captionLayout->addWidget(new SectionLabel(title, caption));
    captionLayout->addStretch();
    layout->addWidget(caption);
    auto *cardFrame = new QHBoxLayout;
    cardFrame->setContentsMargins(12, 0, 12, bottomMargin);
    cardFrame->addWidget(m_card);
    layout->addLayout(cardFrame);
}

// The divider goes below the row and is remembered under it, so that setRowShown can hide both
// together.
KVRow *DetailSection::addRow(const QString &key, bool mono, bool followedByDivider)
{
    auto *row = new KVRow(key, QString(), mono, m_card);
    m_card->addWidget(row);
    if (followedByDivider) {
        auto *divider = new CardDivider(m_card);
        m_card->addWidget(divider);
        m_dividers.insert(row, divider);
    }
    return row;
}

void DetailSection::setRowShown(KVRow *row, bool shown)
{
    row->setVisible(shown);
    // Null for a row added without a divider.
    if (CardDivider *divider = m_dividers.value(row))
        divider->setVisible(shown);
}

// Rows join the card as the members are initialised, which follows their declaration order in the
// class, not the order written here.
ProjectSection::ProjectSection(PortStore &store, QWidget *parent)
    : DetailSection(u"Project"_s, 12, parent), m_store(store),
      m_folder(addRow(u"Folder"_s, true, true)), m_branch(addRow(u"Git branch"_s, true, true)),
      m_detectedBy(addRow(u"Detected by"_s, false, true)), m_chips(new QWidget(card()))
{
    auto *flow = new FlowLayout(m_chips, 6);
    flow->setContentsMargins(10, 8, 10, 8);
    const auto chip = [this, flow](const QString &title, const QString &symbol,
                                   std::function<void(const PortStore::ListeningPort &)> action) {
        // The listener is read at the click, not when the chip is made, so a chip acts on the one
        // last passed to setListener.
        flow->addWidget(new ChipButton(title, symbol, [this, action = std::move(action)] {
            // A copy: the action may hand this card a newer listener.
            const PortStore::ListeningPort shown = m_listener;
            action(shown);
        }));
    };
    // The chips keep a reference to the store, which therefore has to outlive this section.
    chip(u"Reveal in File Manager"_s, u"folder"_s,
         [&store](const auto &listener) { store.reveal(listener); });
    chip(u"Open in Editor"_s, u"chevron.left.forwardslash.chevron.right"_s,
         [&store](const auto &listener) { store.openInEditor(listener); });
    chip(u"Terminal"_s, u"terminal"_s,
         [&store](const auto &listener) { store.openTerminal(listener); });
    card()->addWidget(m_chips);
}

void ProjectSection::setListener(const PortStore::ListeningPort &listener)
{
    m_listener = listener;
    // A listener without a project is shown as an empty one, which hides the folder and branch
    // rows. What detected it is the listener's own and may still show.
    const TideWardenKit::Project project = listener.project.value_or(TideWardenKit::Project{});
    m_folder->setValue(Format::oneLine(Presentation::abbreviatingHome(project.root)));
    setRowShown(m_folder, !project.root.isEmpty());
    m_branch->setValue(Format::oneLine(project.gitBranch.value_or(QString())));
    setRowShown(m_branch, project.gitBranch.has_value());
    m_detectedBy->setValue(Format::oneLine(listener.detectedBy.value_or(QString())));
    setRowShown(m_detectedBy, listener.detectedBy.has_value());
    m_chips->setVisible(m_store.canOpenProject(listener));
}

// The command row has no divider, since the code block right below it belongs to it.
ProcessSection::ProcessSection(QWidget *parent)
    : DetailSection(u"Process"_s, 12, parent), m_command(addRow(u"Command"_s, true, false))
{
    auto *block = new CodeBlock(card());
    m_commandLine = block->text();
    auto *blockFrame = new QWidget(card());
    auto *frameLayout = new QVBoxLayout(blockFrame);
    frameLayout->setContentsMargins(12, 0, 12, 9);
    frameLayout->addWidget(block);
    card()->addWidget(blockFrame);
    // Here the divider comes before the row, so the card doesn't end in a line. It is not recorded
    // in m_dividers: setRowShown on such a row would leave its divider standing.
    const auto dividedRow = [this](const QString &key, bool mono) {
        card()->addWidget(new CardDivider(card()));
        return addRow(key, mono, false);
    };
    m_parent = dividedRow(u"PID \u00B7 Parent"_s, true);
    m_user = dividedRow(u"User"_s, false);
    m_stats = dividedRow(u"CPU \u00B7 Memory"_s, false);
    m_started = dividedRow(u"Started"_s, false);
    // Gives the row its text for absent figures until the first ones arrive.
    setStats(std::nullopt);
}

void ProcessSection::setListener(const PortStore::ListeningPort &listener, const QDateTime &now)
{
    m_command->setValue(Format::oneLine(listener.processName));
    m_commandLine->setText(Format::oneLine(DetailText::commandLine(listener), commandLineLength));
    m_parent->setValue(DetailText::parentText(listener));
    m_user->setValue(Format::oneLine(listener.userName));
    m_started->setValue(DetailText::startedText(listener.startedAt, now));
}

// setListener leaves these figures alone, so a change to another process needs a call here too,
// with nullopt while nothing is known.
void ProcessSection::setStats(const std::optional<PortStore::ProcessStats> &stats)
{
    m_stats->setValue(DetailText::statsText(stats));
}

namespace {

constexpr int rowPadding = 12;   // left and right
constexpr int rowPaddingTop = 7; // and bottom
constexpr int rowSpacing = 6;    // between the address and the protocol
constexpr int dividerHeight = 1;

} // namespace

SocketRows::SocketRows(QWidget *parent)
    : QWidget(parent), m_protocolFont(Fonts::ui(12.5)),
      m_selectable(new LeadingText(Fonts::mono(12), std::nullopt, this))
{
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent ignores
    // those.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_selectable->hide();
    measure();
}

void SocketRows::measure()
{
    // At this width nothing wraps, so this is the height of one line as the selectable widget lays
    // it out. Painted addresses use the same height, which keeps them in line with the widget when
    // it takes a row over.
    m_addressHeight = m_selectable->heightForWidth(QWIDGETSIZE_MAX);
    m_protocolHeight = int(std::ceil(Fonts::Metrics(m_protocolFont).height()));
    updateGeometry();
}

void SocketRows::setSockets(const QList<TideWardenKit::SocketInfo> &sockets)
{
    // The height depends on the number of rows, not on their contents, so the layout is disturbed
    // only when that number changes.
    const bool resized = sockets.size() != m_sockets.size();
    m_sockets = sockets;
    if (resized)
        updateGeometry();
    // With the widget on row 4 and only 3 sockets left, its row is gone: it is hidden, and -1
    // stands for no row. Otherwise it stays, with the new address of its row.
    if (m_selectableRow >= m_sockets.size()) {
        m_selectable->hide();
        m_selectableRow = -1;
    } else if (m_selectableRow >= 0) {
        m_selectable->setText(address(m_selectableRow));
    }
    update();
    Accessibility::textChanged(this);
}

// Whole lines up to the length any shown text is cut to, then an ellipsis for the rest: a
// process may hold thousands of sockets.
QString SocketRows::accessibleText() const
{
    QStringList lines;
    qsizetype length = 0;
    for (qsizetype row = 0; row < m_sockets.size(); ++row) {
        QString line = address(row) + u' ' + protocol(row);
        // The 1 counts the line break that join adds. The line that passes the limit is left out
        // whole, so no address is cut in the middle.
        length += line.size() + 1;
        if (length > Format::shownLength) {
            lines.append(u"…"_s);
            break;
        }
        lines.append(std::move(line));
    }
    return lines.join(u'\n');
}

QString SocketRows::address(qsizetype row) const
{
    return m_sockets.at(row).display();
}

QString SocketRows::protocol(qsizetype row) const
{
    return DetailText::protocolLabel(m_sockets.at(row));
}

int SocketRows::rowHeight() const
{
    // Text heights of 15 and 17 give 2 * 7 + 17 = 31, the height used in the examples below.
    return 2 * rowPaddingTop + std::max(m_addressHeight, m_protocolHeight);
}

QSize SocketRows::sizeHint() const
{
    const qsizetype rows = m_sockets.size();
    // Three rows of 31 with two dividers make 95. The max keeps an empty list at 0 instead of -1,
    // and the sum stays in qsizetype until it has been limited to what a widget can have.
    const qsizetype height = rows * rowHeight() + std::max<qsizetype>(0, rows - 1) * dividerHeight;
    return QSize(0, int(std::min<qsizetype>(height, QWIDGETSIZE_MAX)));
}

std::optional<qsizetype> SocketRows::rowAt(int y) const
{
    // Rows repeat every 32 pixels: y = 63 is still row 1 and 64 is row 2, so a divider belongs to
    // the row above it. A slightly negative y would divide to 0, hence the separate test for it.
    const qsizetype row = y / (rowHeight() + dividerHeight);
    if (y < 0 || row >= m_sockets.size())
        return std::nullopt;
    return row;
}

// Each row as the address and protocol stood in a row of widgets: the protocol at its width
// at the trailing edge, the address in what is left, both centred on the row's height.
QRect SocketRows::protocolRect(qsizetype row) const
{
    const int top = int(row) * (rowHeight() + dividerHeight);
    const int width = int(std::ceil(Fonts::Metrics(m_protocolFont).advance(protocol(row))));
    const int inner = rowHeight() - 2 * rowPaddingTop;
    // In a widget 300 wide, a protocol 40 wide starts at 300 - 12 - 40 = 248.
    return QRect(this->width() - rowPadding - width,
                 top + rowPaddingTop + (inner - m_protocolHeight) / 2, width, m_protocolHeight);
}

QRect SocketRows::addressRect(qsizetype row) const
{
    const int top = int(row) * (rowHeight() + dividerHeight);
    const int inner = rowHeight() - 2 * rowPaddingTop;
    // With the protocol at 248 the address ends before 242 and gets 242 - 12 = 230. In a widget
    // too narrow for both, its width stops at 0.
    const int right = protocolRect(row).left() - rowSpacing;
    return QRect(rowPadding, top + rowPaddingTop + (inner - m_addressHeight) / 2,
                 std::max(0, right - rowPadding), m_addressHeight);
}

void SocketRows::paintEvent(QPaintEvent *event)
{
    if (m_sockets.isEmpty())
        return;
    QPainter painter(this);
    const QRect exposed = event->rect();
    // Only rows that touch the exposed area are painted, which keeps thousands of sockets cheap.
    // An edge outside the rows falls back to the first or the last one.
    const qsizetype first = rowAt(exposed.top()).value_or(0);
    const qsizetype last = rowAt(exposed.bottom()).value_or(m_sockets.size() - 1);
    const QColor text = palette().color(QPalette::Text);
    const QColor secondary = Theme::secondary.resolved();
    const QFont addressFont = Fonts::mono(12);
    for (qsizetype row = first; row <= last; ++row) {
        if (row > 0) {
            // The line above row 1 lies at 32 - 1 = 31, in the pixel that the row step leaves
            // free.
            const int y = int(row) * (rowHeight() + dividerHeight) - dividerHeight;
            Views::fillHairline(painter, QRectF(0, y, width(), 0.5),
                                Color::primary(0.08).resolved());
        }
        // The selectable widget shows this row's address; painting it here too would put the same
        // text under it.
        if (row != m_selectableRow) {
            painter.setPen(text);
            Fonts::draw(painter, addressRect(row),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, address(row),
                        addressFont);
        }
        painter.setPen(secondary);
        Fonts::draw(painter, protocolRect(row),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, protocol(row),
                    m_protocolFont);
    }
}

// The selectable text moves to the row under the pointer, unless it holds a selection the
// user has made.
void SocketRows::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // A held button means a drag, and moving the widget then would pull the text away from under
    // it.
    if (event->buttons() != Qt::NoButton || m_selectable->textCursor().hasSelection())
        return;
    if (const auto row = rowAt(int(event->position().y())))
        placeSelectable(*row);
}

// Unlike a move, a press on another row goes ahead even when text is selected, and placeSelectable
// then drops that selection.
void SocketRows::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (const auto row = rowAt(int(event->position().y())))
        placeSelectable(*row);
}

void SocketRows::placeSelectable(qsizetype row)
{
    // Returning here keeps a selection made in the same row.
    if (row == m_selectableRow)
        return;
    const qsizetype previous = m_selectableRow;
    m_selectableRow = row;
    m_selectable->setText(address(row));
    // A selection left over from the old address would make mouseMoveEvent hold the widget on this
    // row.
    QTextCursor cursor = m_selectable->textCursor();
    cursor.clearSelection();
    m_selectable->setTextCursor(cursor);
    m_selectable->setGeometry(addressRect(row));
    m_selectable->show();
    // The row left behind has to be painted again, since its address was the widget's until now;
    // the new row is repainted to remove the painted copy.
    if (previous >= 0)
        update(addressRect(previous));
    update(addressRect(row));
}

void SocketRows::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measure();
}

void SocketRows::resizeEvent(QResizeEvent *event)
{
    // The protocol sits at the trailing edge, so the room for an address changes with the width.
    // Painted rows work that out at each paint, but the widget has to be told.
    QWidget::resizeEvent(event);
    if (m_selectableRow >= 0)
        m_selectable->setGeometry(addressRect(m_selectableRow));
}

SocketsSection::SocketsSection(QWidget *parent)
    : DetailSection(u"Sockets"_s, 14, parent), m_rows(new SocketRows(card()))
{
    card()->addWidget(m_rows);
}

void SocketsSection::setListener(const PortStore::ListeningPort &listener)
{
    // Row numbers count within this list of shown sockets, not within the listener's own.
    m_rows->setSockets(DetailText::shownSockets(listener));
}

} // namespace TideWarden::Popover
