pragma Singleton
import QtQuick 2.0

// Every colour the scene paints with, named once. The bars' state colours
// are the ones the handlers set: grey idle, yellow busy, green accepted, red
// failed.
QtObject {
    readonly property color background: "#d6d6d6"
    readonly property color grey: "#999999"
    readonly property color yellow: "#d9d926"
    readonly property color green: "#69c56e"
    readonly property color red: "#f73e3e"
    // Field fill, and the top edge line of the address and password bars
    // and of the button's grey face (its green face has grey edge lines).
    readonly property color lightGrey: "#c1c1c1"
    // Field text and border, and the bottom edge line of the address and
    // password bars (the button's is grey).
    readonly property color darkGrey: "#707070"
    readonly property color white: "#ffffff"
    readonly property color pictureText: "#444444"
    readonly property color focusMark: "#1f5fbf"
}
