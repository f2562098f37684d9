#pragma once

#include "axisticks.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The axes' 1-2-5 tick-step rule (AxisTicks::niceStep) for views that lay out a scale of their own,
// so that every scale of the program steps alike.
class TickStep : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // How span / targetCount is rounded; see AxisTicks::StepRounding.
    enum Rounding {
        Nearest = int(AxisTicks::StepRounding::Nearest),
        AtLeast = int(AxisTicks::StepRounding::AtLeast),
    };
    Q_ENUM(Rounding)

    using QObject::QObject;

    // 1, 2 or 5 times a power of ten, rounded from span / targetCount; 0 when span is not a finite
    // positive number.
    Q_INVOKABLE static double niceStep(double span, int targetCount, Rounding rounding = Nearest)
    {
        return AxisTicks::niceStep(span, targetCount, AxisTicks::StepRounding(rounding));
    }
};
