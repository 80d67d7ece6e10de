#pragma once

// The caption above a group of rows or a card: 11 semibold in Theme::secondary, as written.

#include "ColorLabel.h"

namespace TideWarden::Views {

class SectionLabel : public ColorLabel
{
    Q_OBJECT

public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace TideWarden::Views
