import QtQuick 2.0

// The outline that shows which part the keyboard is on. Its holder decides
// when it shows; it takes no input.
Rectangle {
    anchors.fill: parent
    anchors.margins: 3
    color: "transparent"
    border.color: Colours.focusMark
    border.width: 3
    visible: false
}
