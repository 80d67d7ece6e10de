/*
 * Checks the keyboard table that ties a stored key code to an X11 keysym, a Qt key and a display
 * name. Two data-driven tests pin chosen rows by number, one from stored shortcut to X11 grab, the
 * other from Qt key event to stored code. The remaining tests loop over the table itself, so a row
 * added later is checked for unique codes, keysyms and names without a new test row. The last one
 * does the same for the modifier columns.
 */
#include "KeyboardTable.h"
#include "SettingsTypes.h"

#include <QKeySequence>
#include <QSet>
#include <QTest>

#include <X11/keysym.h>

using namespace Qt::StringLiterals;
using TideWarden::HotKeyCombo;
namespace Keyboard = TideWarden::Platform::Keyboard;

// Test data cells travel through Qt's meta-type system, so the optional types used as columns are
// declared to it.
Q_DECLARE_METATYPE(std::optional<Keyboard::X11Key>)
Q_DECLARE_METATYPE(std::optional<quint32>)

class KeyboardTableTest : public QObject
{
    Q_OBJECT

private slots:
    void grabOfStoredShortcut_data()
    {
        using Keyboard::X11Key;
        // QTest matches cells to columns by exact type: the u suffix makes the literals quint32,
        // and the last cell must be a std::optional even when it is empty.
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<std::optional<X11Key>>("grab");
        const quint16 ctrl = Keyboard::x11Control, alt = Keyboard::x11Mod1,
                      shift = Keyboard::x11Shift, super = Keyboard::x11Mod4;
        // 2304 is 0x900, that is 0x100 for Control plus 0x800 for Alt. Or-ing two quint16 masks
        // yields an int, hence the cast back.
        QTest::newRow("default Ctrl+Alt+P")
            << 35u << 2304u << std::optional(X11Key{XK_p, quint16(ctrl | alt)});
        QTest::newRow("control is Super") << 49u << 4096u << std::optional(X11Key{XK_space, super});
        // Code 0 is a real key, A, so zero cannot mean "no key"; absence is the empty optional.
        // 0x1B00 is 0x1000 + 0x800 + 0x200 + 0x100.
        QTest::newRow("all four on A")
            << 0u << 0x1B00u << std::optional(X11Key{XK_a, quint16(ctrl | alt | shift | super)});
        QTest::newRow("Shift+Ctrl+Return")
            << 36u << 768u << std::optional(X11Key{XK_Return, quint16(ctrl | shift)});
        // Of 0x10101 only 0x100 has an X11 mask here; the other two bits must drop out instead of
        // reaching the grab.
        QTest::newRow("other Carbon bits are not sent")
            << 122u << (0x100u | 0x1u | 0x10000u) << std::optional(X11Key{XK_F1, ctrl});
        QTest::newRow("keypad 7 apart from 7")
            << 89u << 0x100u << std::optional(X11Key{XK_KP_7, ctrl});
        QTest::newRow("forward delete") << 117u << 0x800u << std::optional(X11Key{XK_Delete, alt});
        QTest::newRow("Print Screen stands for F13")
            << 105u << 0x100u << std::optional(X11Key{XK_Print, ctrl});
        // Codes without a row give an empty optional, whatever the modifiers, and so does one far
        // beyond the table such as 4000.
        QTest::newRow("a modifier key has no row") << 55u << 0x100u << std::optional<X11Key>();
        QTest::newRow("ISO section key") << 10u << 0x100u << std::optional<X11Key>();
        QTest::newRow("out of range") << 4000u << 0x100u << std::optional<X11Key>();
    }
    void grabOfStoredShortcut()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QTEST(Keyboard::x11Key(keyCode, modifiers), "grab");
    }

    void storedCodeOfKeyEvent_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<Qt::KeyboardModifiers>("flags");
        QTest::addColumn<std::optional<quint32>>("code");
        const auto none = Qt::KeyboardModifiers();
        QTest::newRow("Ctrl+Alt+P")
            << int(Qt::Key_P) << (Qt::ControlModifier | Qt::AltModifier) << std::optional(35u);
        // A single modifier is wrapped because a bare enumerator is not of the column's flags
        // type; or-ing two, as in the row above, already gives flags.
        QTest::newRow("Ctrl+K") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << std::optional(40u);
        // Qt reports the shifted character, not the key: Key_Exclam must lead back to 18, the code
        // that plain 1 gives below.
        QTest::newRow("Shift+1 reports !")
            << int(Qt::Key_Exclam) << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << std::optional(18u);
        QTest::newRow("Shift+Tab reports Backtab")
            << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << std::optional(48u);
        QTest::newRow("main 1") << int(Qt::Key_1) << none << std::optional(18u);
        QTest::newRow("keypad 1") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << std::optional(83u);
        // The same Qt key comes from two physical keys, and the keypad flag decides: 28 without
        // it, 67 with it.
        QTest::newRow("main *") << int(Qt::Key_Asterisk) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << std::optional(28u);
        QTest::newRow("keypad *") << int(Qt::Key_Asterisk)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << std::optional(67u);
        // The result is the code of Home, 115, and not 89, the keypad 7 of the grab test: the
        // reported Qt key wins over the key's position.
        QTest::newRow("keypad 7 without Num Lock is Home")
            << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::KeypadModifier)
            << std::optional(115u);
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
            << std::optional(76u);
        QTest::newRow("Return") << int(Qt::Key_Return) << none << std::optional(36u);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << std::optional(53u);
        QTest::newRow("Backspace is Delete")
            << int(Qt::Key_Backspace) << none << std::optional(51u);
        QTest::newRow("Delete is Forward Delete")
            << int(Qt::Key_Delete) << none << std::optional(117u);
        QTest::newRow("modifier key alone")
            << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier)
            << std::optional<quint32>();
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << none << std::optional<quint32>();
        QTest::newRow("non-Latin letter") << int(0x0436) << none << std::optional<quint32>();
    }
    void storedCodeOfKeyEvent()
    {
        QFETCH(int, qtKey);
        QFETCH(Qt::KeyboardModifiers, flags);
        QTEST(Keyboard::macKeyCode(qtKey, flags), "code");
    }

    // Each column must name a key once, or one direction would lose a key to another.
    void everyKeyTranslatesBothWays()
    {
        QSet<quint32> codes, keysyms;
        for (const Keyboard::Key &key : Keyboard::keys()) {
            const QString row = QString::number(key.macKeyCode);
            QVERIFY2(!codes.contains(key.macKeyCode), qPrintable(u"code twice: "_s + row));
            QVERIFY2(!keysyms.contains(key.keysym), qPrintable(u"keysym twice: "_s + row));
            codes.insert(key.macKeyCode);
            keysyms.insert(key.keysym);

            // Main and keypad keys can share a Qt key, so the lookup needs the flag to return this
            // row's code.
            const auto flags = key.keypad ? Qt::KeypadModifier : Qt::NoModifier;
            QCOMPARE(Keyboard::macKeyCode(key.qtKey, flags), std::optional(key.macKeyCode));
            // Key_unknown marks a row without a shifted form, which has nothing to look up.
            if (key.shiftedQtKey != Qt::Key_unknown)
                QCOMPARE(Keyboard::macKeyCode(key.shiftedQtKey, flags | Qt::ShiftModifier),
                         std::optional(key.macKeyCode));
            // Modifiers are 0 because only the keysym matters here; the masks have their own test
            // below.
            QCOMPARE(Keyboard::x11Key(key.macKeyCode, 0)->keysym, key.keysym);
        }
    }

    // Every key of the table has a name of its own, which the shortcut's display shows, so a
    // recorded key shows as what was pressed; the letters, digits and F keys as Qt writes them.
    void everyKeyHasItsName()
    {
        QSet<QString> names;
        for (const Keyboard::Key &key : Keyboard::keys()) {
            const QString name = HotKeyCombo::keyName(key.macKeyCode);
            // "Key " followed by the number is the fallback for codes outside the table, so a
            // table key must not show it.
            QVERIFY2(!name.isEmpty() && !name.startsWith(u"Key "_s), qPrintable(name));
            QVERIFY2(!names.contains(name), qPrintable(u"name twice: "_s + name));
            names.insert(name);
            const QString qtName = QKeySequence(key.qtKey).toString(QKeySequence::PortableText);
            // Keypad keys are left out because Qt writes keypad 7 and main 7 alike, while the
            // names here must differ. The F test takes in F1 and its kind, whose names are longer
            // than one character.
            if ((!key.keypad && qtName.size() == 1) || qtName.startsWith(u'F'))
                QCOMPARE(name, qtName);
        }
        // The other side of the rule: a code below 128 with no row shows its number, so 55 becomes
        // "Key 55".
        for (quint32 code = 0; code < 128; ++code) {
            if (std::ranges::find(Keyboard::keys(), code, &Keyboard::Key::macKeyCode) ==
                Keyboard::keys().end())
                QCOMPARE(HotKeyCombo::keyName(code), u"Key "_s + QString::number(code));
        }
    }

    // Qt's Meta is the Super key, which the display names as Linux desktops do.
    void modifiersTranslateInEveryColumn()
    {
        const QStringList displayNames{u"Ctrl+P"_s, u"Alt+P"_s, u"Shift+P"_s, u"Super+P"_s};
        // Names are paired with modifiers by index, so the list must follow the table's order;
        // checking the sizes first keeps the index in range.
        QCOMPARE(Keyboard::modifiers().size(), size_t(displayNames.size()));
        for (size_t i = 0; i < Keyboard::modifiers().size(); ++i) {
            const Keyboard::Modifier &modifier = Keyboard::modifiers()[i];
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments. Code 35 is P.
            QCOMPARE((HotKeyCombo{35, modifier.carbonBit}.display()), displayNames[qsizetype(i)]);
            // The keypad flag is added to show that it contributes no bit to the stored modifiers.
            QCOMPARE(Keyboard::carbonModifiers(modifier.qtModifier | Qt::KeypadModifier),
                     modifier.carbonBit);
            QCOMPARE(Keyboard::x11Key(35, modifier.carbonBit)->mask, modifier.x11Mask);
        }
    }
};

QTEST_GUILESS_MAIN(KeyboardTableTest)
#include "tst_keyboardtable.moc"
