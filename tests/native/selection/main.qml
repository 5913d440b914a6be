import QtQuick 2.0

Item {
    readonly property string chosen: mark.which

    width: 320
    height: 550

    Mark {
        id: mark
    }
}
