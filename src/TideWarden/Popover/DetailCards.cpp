/*
 * Builds the cards that describe one listener: its project, its process and its sockets. A shared
 * base lays out a caption above a card and hands out key and value rows; the subclasses fill their
 * widgets in setListener, which can be called repeatedly on the same section. The project and
 * process cards keep a fixed set of rows, while the sockets card adds and deletes rows to match
 * the listener. Process figures arrive through a call of their own, so they can change without a
 * new listener.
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
#include "SectionLabel.h"
#include "Theme.h"

#include "Formatting.h"

#include <QEvent>
#include <QHBoxLayout>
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
    // The setPalette call in recolor raises another PaletteChange, so this handler re-enters
    // itself. The equality test in recolor ends that loop on the second pass.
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
        // Without a colour the text keeps the palette it inherits, as the socket addresses do.
        if (!m_color)
            return;
        // The palette holds a plain QColor, not the theme colour, so it has to be resolved again
        // after a palette change.
        const QColor color = m_color->resolved();
        if (palette().color(QPalette::Text) == color)
            return;
        QPalette ink = palette();
        ink.setColor(QPalette::Text, color);
        setPalette(ink);
    }

    std::optional<Color> m_color;
};

// The command line on its code-coloured ground.
class CodeBlock : public QWidget
{
public:
    explicit CodeBlock(QWidget *parent)
        : QWidget(parent), m_text(new LeadingText(Fonts::mono(11.5), Theme::body, this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(9, 7, 9, 7);
        layout->addWidget(m_text);
    }
    SelectableText *text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The ground resolves its colour at every paint, so unlike the text it needs no palette
        // handling of its own.
        fillContinuousRect(painter, rect(), 6, Theme::codeBG.resolved());
    }

private:
    SelectableText *m_text;
};

} // namespace

// The card is created in the initializer list and the layout is complete when this constructor
// returns, so subclasses can already call addRow from their own initializer lists.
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

// Rows stand in the card in the order of these calls. A divider made here is remembered under its
// row, so that setRowShown can hide the two together.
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
    // For a row added without a divider the lookup gives null, and only the row itself changes.
    if (CardDivider *divider = m_dividers.value(row))
        divider->setVisible(shown);
}

// The chips capture the store by reference and this section by pointer, so the store must outlive
// the section. The three rows are added in the initializer list and therefore stand above the
// chips.
ProjectSection::ProjectSection(PortStore &store, QWidget *parent)
    : DetailSection(u"Project"_s, 12, parent), m_store(store),
      m_folder(addRow(u"Folder"_s, true, true)), m_branch(addRow(u"Git branch"_s, true, true)),
      m_detectedBy(addRow(u"Detected by"_s, false, true)), m_chips(new QWidget(card()))
{
    auto *flow = new FlowLayout(m_chips, 6);
    flow->setContentsMargins(10, 8, 10, 8);
    const auto chip = [this, flow](const QString &title, const QString &symbol,
                                   std::function<void(const PortStore::ListeningPort &)> action) {
        // The listener is read at the click, not when the chip is built, so a chip acts on
        // whatever setListener stored last.
        flow->addWidget(new ChipButton(title, symbol, [this, action = std::move(action)] {
            // A copy: the action may hand this card a newer listener.
            const PortStore::ListeningPort shown = m_listener;
            action(shown);
        }));
    };
    chip(u"Reveal in File Manager"_s, u"folder"_s,
         [&store](const auto &listener) { store.reveal(listener); });
    chip(u"Open in Editor"_s, u"chevron.left.forwardslash.chevron.right"_s,
         [&store](const auto &listener) { store.openInEditor(listener); });
    chip(u"Terminal"_s, u"terminal"_s,
         [&store](const auto &listener) { store.openTerminal(listener); });
    card()->addWidget(m_chips);
}

// Without a project an empty one stands in, whose empty root hides the folder row. The branch and
// "Detected by" rows depend on whether a value is present, not on its text. Each row is set
// whether shown or hidden, so no text of the previous listener stays behind.
void ProjectSection::setListener(const PortStore::ListeningPort &listener)
{
    m_listener = listener;
    const TideWardenKit::Project project = listener.project.value_or(TideWardenKit::Project{});
    m_folder->setValue(Format::oneLine(Presentation::abbreviatingHome(project.root)));
    setRowShown(m_folder, !project.root.isEmpty());
    m_branch->setValue(Format::oneLine(project.gitBranch.value_or(QString())));
    setRowShown(m_branch, project.gitBranch.has_value());
    m_detectedBy->setValue(Format::oneLine(listener.detectedBy.value_or(QString())));
    setRowShown(m_detectedBy, listener.detectedBy.has_value());
    m_chips->setVisible(m_store.canOpenProject(listener));
}

// The command row has no divider below it, so the code block follows it directly as part of the
// same entry.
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
    // Here the divider goes above the row, which leaves none under the last row of the card. These
    // dividers are not registered in m_dividers, so setRowShown would not hide them with their
    // rows.
    const auto dividedRow = [this](const QString &key, bool mono) {
        card()->addWidget(new CardDivider(card()));
        return addRow(key, mono, false);
    };
    m_parent = dividedRow(u"PID \u00B7 Parent"_s, true);
    m_user = dividedRow(u"User"_s, false);
    m_stats = dividedRow(u"CPU \u00B7 Memory"_s, false);
    m_started = dividedRow(u"Started"_s, false);
    setStats(std::nullopt);
}

// The statistics row is left alone here; only setStats writes it. The caller passes the current
// time for the text about the start.
void ProcessSection::setListener(const PortStore::ListeningPort &listener, const QDateTime &now)
{
    m_command->setValue(Format::oneLine(listener.processName));
    // The same limit is given to the text widget in LeadingText, so both must change together.
    m_commandLine->setText(Format::oneLine(DetailText::commandLine(listener), commandLineLength));
    m_parent->setValue(DetailText::parentText(listener));
    m_user->setValue(Format::oneLine(listener.userName));
    m_started->setValue(DetailText::startedText(listener.startedAt, now));
}

void ProcessSection::setStats(const std::optional<PortStore::ProcessStats> &stats)
{
    m_stats->setValue(DetailText::statsText(stats));
}

SocketsSection::SocketsSection(QWidget *parent) : DetailSection(u"Sockets"_s, 14, parent) {}

// Builds the widgets but does not append to m_rows; the caller does. The emptiness test therefore
// asks whether another row already stands above, and the first row gets no divider.
SocketsSection::Row SocketsSection::addRow()
{
    Row row;
    if (!m_rows.isEmpty()) {
        row.divider = new CardDivider(card());
        card()->addWidget(row.divider);
    }
    row.row = new QWidget(card());
    auto *layout = new QHBoxLayout(row.row);
    layout->setContentsMargins(12, 7, 12, 7);
    row.address = new LeadingText(Fonts::mono(12), std::nullopt, row.row);
    row.protocol = new ColorLabel(QString(), Fonts::ui(12.5), Theme::secondary, row.row);
    row.protocol->setElideMode(Qt::ElideNone);
    // The stretch of 1 against 0 gives spare width to the address, while the protocol label keeps
    // its own width and is never elided.
    layout->addWidget(row.address, 1, Qt::AlignVCenter);
    layout->addWidget(row.protocol, 0, Qt::AlignVCenter);
    card()->addWidget(row.row);
    return row;
}

// Matches the number of rows to the sockets first and then rewrites every text, so surviving rows
// are reused. Going from one socket to three appends two rows, each with a divider above it.
void SocketsSection::setListener(const PortStore::ListeningPort &listener)
{
    const QList<TideWardenKit::SocketInfo> sockets = DetailText::shownSockets(listener);
    while (m_rows.size() < sockets.size())
        m_rows.append(addRow());
    // Rows go from the end, so the first row, the one without a divider, stays first. Deleting
    // row.row also deletes the address and protocol labels, which are its children; the divider is
    // a child of the card and needs its own delete.
    while (m_rows.size() > sockets.size()) {
        const Row row = m_rows.takeLast();
        delete row.divider;
        delete row.row;
    }
    for (qsizetype i = 0; i < sockets.size(); ++i) {
        m_rows[i].address->setText(sockets[i].display());
        m_rows[i].protocol->setText(DetailText::protocolLabel(sockets[i]));
    }
}

} // namespace TideWarden::Popover
