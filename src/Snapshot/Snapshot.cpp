#include "Snapshot.h"

#include "AppSettings.h"
#include "Appearance.h"
#include "DemoData.h"
#include "Motion.h"
#include "PopoverRoot.h"
#include "PortStore.h"
#include "SettingsNav.h"
#include "SettingsTabs.h"
#include "SettingsView.h"
#include "WelcomeView.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace TideWarden::Snapshot {

namespace {

// One file of the run: its name and the view drawn into it, built when its turn comes.
struct Shot
{
    QString fileName;
    std::function<std::unique_ptr<QWidget>()> view;
};

struct Failure
{
    QString fileName;
    QString reason;
};

// The panel as the pictures show it: the root with rounded corners, inset 24 on every side
// over a plain backdrop. The root is placed by hand, at the height it asks for.
class PanelComposition : public QWidget
{
public:
    static constexpr int inset = 24;

    explicit PanelComposition(PortStore &store)
        : m_root(new Popover::PopoverRoot(store, true, this))
    {
    }

    QSize sizeHint() const override { return m_root->sizeHint() + QSize(2 * inset, 2 * inset); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return m_root->heightForWidth(width - 2 * inset) + 2 * inset;
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xD3DAE3)); }
    void resizeEvent(QResizeEvent *) override
    {
        m_root->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
    }

private:
    Popover::PopoverRoot *m_root;
};

// What the run renders from: settings that never save, the demonstration store, a second
// one without listeners for the empty list, and the first listener.
struct Scene
{
    AppSettings settings{SettingsData(), false};
    std::unique_ptr<PortStore> store = DemoData::store(settings);
    std::unique_ptr<PortStore> emptyStore = DemoData::store(settings);
    TideWardenKit::ListeningPort first = DemoData::ports().first();
    SettingsNav nav;

    // Back to the plain list.
    void reset()
    {
        store->setRoute(Route::list());
        store->setConfirm(std::nullopt);
        store->setToast(std::nullopt);
        store->setQuery(QString());
    }
};

// A panel shot: `change` applied to the store after the reset.
Shot panelShot(Scene &scene, const QString &fileName, std::function<void(PortStore &)> change)
{
    return {fileName, [&scene, change = std::move(change)]() -> std::unique_ptr<QWidget> {
                scene.reset();
                change(*scene.store);
                return std::make_unique<PanelComposition>(*scene.store);
            }};
}

// A settings tab over the first store, whose listeners the Projects tab counts. The About
// tab shows its update controls as a release build does: on, with daily checks; here they
// neither check nor write anything.
Shot settingsShot(Scene &scene, SettingsTab tab)
{
    return {u"6-settings-%1.png"_s.arg(rawValue(tab)), [&scene, tab]() -> std::unique_ptr<QWidget> {
                scene.nav.setTab(tab);
                const SettingsWindow::UpdateControls release{true, [] { return true; }, [](bool) {},
                                                             [] {}};
                return std::make_unique<SettingsWindow::SettingsView>(scene.nav, scene.settings,
                                                                      *scene.store, release);
            }};
}

QList<Shot> shots(Scene &scene)
{
    QList<Shot> shots{
        panelShot(scene, u"1-list.png"_s, [](PortStore &) {}),
        panelShot(scene, u"1b-list-toast.png"_s,
                  [](PortStore &store) {
                      store.setToast(Toast{QUuid::createUuid(), u"Stopped node on :3000"_s, [] {}});
                  }),
        panelShot(scene, u"1c-list-search.png"_s,
                  [](PortStore &store) { store.setQuery(u"api"_s); }),
        panelShot(scene, u"2-detail.png"_s,
                  [&scene](PortStore &store) {
                      store.setRoute(Route::detail(scene.first.id()));
                      store.setStats(TideWardenKit::ProcessStats{3.2, 190840832});
                  }),
        panelShot(scene, u"3-kill-confirm.png"_s,
                  [&scene](PortStore &store) {
                      store.setConfirm(KillRequest::single(scene.first.id(), false));
                  }),
        {u"4-empty.png"_s,
         [&scene]() -> std::unique_ptr<QWidget> {
             scene.emptyStore->setPorts({});
             return std::make_unique<PanelComposition>(*scene.emptyStore);
         }},
        {u"5-welcome.png"_s,
         [&scene]() -> std::unique_ptr<QWidget> {
             return std::make_unique<SettingsWindow::WelcomeView>(scene.settings, [] {});
         }},
    };
    for (const SettingsWindow::TabPage &page : SettingsWindow::tabPages())
        shots.append(settingsShot(scene, page.tab));
    return shots;
}

// "1-list.png, 2-detail.png (Permission denied); 5-welcome.png (…)": the files in run order,
// those that failed for the same reason together.
QString describe(const QList<Failure> &failures)
{
    QStringList reasons;
    QList<QStringList> files;
    for (const Failure &failure : failures) {
        qsizetype at = reasons.indexOf(failure.reason);
        if (at < 0) {
            at = reasons.size();
            reasons.append(failure.reason);
            files.append(QStringList());
        }
        files[at].append(failure.fileName);
    }
    QStringList parts;
    for (qsizetype i = 0; i < reasons.size(); ++i)
        parts.append(u"%1 (%2)"_s.arg(files.at(i).join(u", "_s), reasons.at(i)));
    return parts.join(u"; "_s);
}

// The appearance the desktop's palette suggests at the start of the run. The desktop's
// colour-scheme preference is not followed: its answer could arrive between two shots and
// leave the set half light, half dark.
Views::Scheme desktopScheme()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128
               ? Views::Scheme::dark
               : Views::Scheme::light;
}

} // namespace

std::optional<QString> outputDirectory(const QStringList &arguments)
{
    const qsizetype flag = arguments.indexOf(u"--snapshot"_s);
    if (flag < 0 || flag + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(flag + 1);
}

bool wantsDark(const QStringList &arguments)
{
    return arguments.contains(u"--dark"_s);
}

void choosePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int run(const QString &folder, bool dark)
{
    if (dark)
        Views::Appearance::forceDark();
    else
        Views::Appearance::apply(desktopScheme());
    // Every change shows at once: nothing waits for a transition.
    Views::Motion::setEnabled(false);
    // A folder that cannot be made shows in every file's reason below.
    QDir().mkpath(folder);

    Scene scene;
    QList<Failure> failures;
    for (const Shot &shot : shots(scene)) {
        const std::unique_ptr<QWidget> view = shot.view();
        const QString reason = render(*view, folder + u'/' + shot.fileName);
        if (!reason.isEmpty())
            failures.append({shot.fileName, reason});
    }

    if (!failures.isEmpty()) {
        const QString line = u"Snapshots not written to %1: %2\n"_s.arg(folder, describe(failures));
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return 1;
    }
    const QString line = u"Snapshots written to %1\n"_s.arg(folder);
    std::fputs(line.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace TideWarden::Snapshot
