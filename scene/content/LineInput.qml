import QtQuick 2.0

FocusScope {
    id: textbox

    property alias text: input.text
    property alias placeholder: placeholder.text

    signal accepted()

    Rectangle {
        anchors.fill: parent
        color: Colours.lightGrey
        border.color: Colours.darkGrey
        radius: 4

        Text {
            id: placeholder
            anchors.fill: parent
            anchors.leftMargin: 14
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 18
            color: Colours.darkGrey
            // Follows the entry's length so that text written from outside
            // hides it just like typed text does.
            opacity: input.length === 0 ? 1 : 0
        }

        TextInput {
            id: input
            anchors.fill: parent
            anchors.leftMargin: 14
            verticalAlignment: TextInput.AlignVCenter
            font.pixelSize: 18
            color: Colours.darkGrey
            focus: true
            selectByMouse: true
            selectedTextColor: Colours.white
            selectionColor: Colours.grey

            onAccepted: textbox.accepted()
        }
    }
}
