#pragma once

// A keyboard-shortcut hint drawn as a keycap: small monospaced text in a hairline outline.

#include "Accessibility.h"

#include <QWidget>

namespace TideWarden::Views {

class Kbd : public QWidget, public AccessibleText
{
    Q_OBJECT

public:
    explicit Kbd(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QString accessibleText() const override { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace TideWarden::Views
