#pragma once

// The models of the logging views as module apps.logging shows them.

#include "models/loggingarchivemodel.h"

#include <QQmlEngine>

// Created by the logging page's store, which hands it Backend.loggingArchive().
struct LoggingArchiveModelQml
{
    Q_GADGET
    QML_FOREIGN(LoggingArchiveModel)
    QML_NAMED_ELEMENT(LoggingArchiveModel)
};
