/*
 * Gives the sentence for an icon failure, translated in the "IconSwitcher" context.
 */
#include "core/icon_error.h"

#include <QCoreApplication>

QString errorDescription(IconError error) {
    switch (error) {
    case IconError::missingFile:
        return QCoreApplication::translate("IconSwitcher", "That icon is missing from the installed files.");
    }
    return {};
}
