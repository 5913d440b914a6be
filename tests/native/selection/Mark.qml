import QtQuick 2.0

Item {
    readonly property string which: "plain"
}
