/*
 * Builds one centred column and switches it between two faces: a search without matches and a
 * quiet machine. The constructor makes the widgets once, and refresh() then writes the texts,
 * symbol and colours of the current face into them from the store's query and the settings.
 * Nothing here listens to the store or the settings, so whoever changes either has to call
 * refresh() afterwards. The button only writes the setting, and it disappears at the next
 * refresh().
 */
#include "EmptyState.h"

#include "Accessibility.h"
#include "AppSettings.h"
#include "ColorLabel.h"
#include "Fonts.h"
#include "PaintedButton.h"
#include "Painting.h"
#include "PortNumber.h"
#include "PortStore.h"
#include "SymbolView.h"
#include "Theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace TideWarden::Popover {

using namespace Views;

namespace {

constexpr Color quietGreen = Color::dynamic(0x1F7A45, 0x4CD38A);

// The 64-point disc behind the symbol.
class Disc : public QWidget
{
public:
    explicit Disc(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(64, 64);
        Accessibility::hide(this);
    }
    // Starts with the colour of the quiet face. It is a plain member that refresh() overwrites, so
    // a change shows only after an update() on the disc.
    Color fill = Theme::green.opacity(0.12);

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill.resolved());
        painter.drawEllipse(rect());
    }
};

// A text button on a faint chip.
class ChipTextButton : public PaintedButton
{
public:
    ChipTextButton(const QString &title, QWidget *parent)
        : PaintedButton(title, Fonts::ui(12, Fonts::medium), parent)
    {
        takeTabFocus(7);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return paddedTextSize(QSizeF(24, 12)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        fillContinuousRect(painter, rect(), 7, Theme::chipFill.resolved());
        painter.setPen(Theme::text.resolved());
        Fonts::draw(painter, rect(), Qt::AlignCenter | Qt::TextSingleLine, text(), font());
    }
};

} // namespace

EmptyState::EmptyState(PortStore &store, AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_store(store), m_settings(settings)
{
    auto *disc = new Disc(this);
    m_circle = disc;
    // The symbol is a child of the disc with the disc's full 64 by 64 size, so it moves with the
    // disc and is painted over it.
    m_symbol = new SymbolView(u"checkmark"_s, 26, quietGreen, disc);
    m_symbol->setFixedSize(64, 64);
    m_title = new ColorLabel({}, Fonts::ui(14, Fonts::bold), Theme::text, this);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWrapping(true);
    m_explanation = new ColorLabel({}, Fonts::ui(12), Theme::secondary, this);
    m_explanation->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_explanation->setWrapping(true);
    m_explanation->setMaximumWidth(260);
    // The button with its 10 points above it, so that both go when it is hidden.
    m_showSystemBox = new QWidget(this);
    auto *buttonBox = new QVBoxLayout(m_showSystemBox);
    buttonBox->setContentsMargins(0, 10, 0, 0);
    m_showSystem = new ChipTextButton(u"Show hidden system ports"_s, m_showSystemBox);
    buttonBox->addWidget(m_showSystem, 0, Qt::AlignHCenter);
    connect(m_showSystem, &QAbstractButton::clicked, this,
            [this] { m_settings.update([](SettingsData &data) { data.showSystem = true; }); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 40, 32, 36);
    column->setSpacing(8);
    column->addWidget(disc, 0, Qt::AlignHCenter);
    // Adds to the column's own spacing, so the title starts 8 + 4 = 12 points below the disc,
    // while the explanation follows the title at 8.
    column->addSpacing(4);
    column->addWidget(m_title);
    column->addWidget(m_explanation, 0, Qt::AlignHCenter);
    column->addWidget(m_showSystemBox);
    // Has to come last, because refresh() uses the disc, symbol, labels and button box made above.
    refresh();
}

void EmptyState::refresh()
{
    const QString &query = m_store.query();
    // A query of blanks alone is no search: two spaces give the quiet face, while "vite" with a
    // space on either side gives the search face.
    m_searching = !TideWardenKit::trimmedBlanks(query).isEmpty();
    // The cast holds because the constructor puts a Disc in m_circle. The header has only a
    // QWidget pointer, as Disc is local to this file.
    auto *disc = static_cast<Disc *>(m_circle);
    disc->fill = m_searching ? Color::primary(0.06) : Theme::green.opacity(0.12);
    disc->update();
    m_symbol->setSymbol(m_searching ? u"magnifyingglass"_s : u"checkmark"_s);
    m_symbol->setColor(m_searching ? Theme::secondary : quietGreen);
    // The query exactly as typed, blanks and all.
    m_title->setText(m_searching ? u"Nothing matches “%1”"_s.arg(query)
                                 : u"All quiet on localhost"_s);
    m_explanation->setText(
        m_searching ? u"Try a port number, process name or folder."_s
                    : u"No processes are listening. Start a dev server and it shows up here "
                      u"instantly."_s);
    // The offer appears only when it can change something. It stays away during a search and once
    // showSystem is on, and the box takes its upper margin with it.
    m_showSystemBox->setVisible(!m_searching && !m_settings.data().showSystem);
}

QString EmptyState::title() const
{
    return m_title->text();
}

QString EmptyState::explanation() const
{
    return m_explanation->text();
}

} // namespace TideWarden::Popover
