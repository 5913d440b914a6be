import QtQuick 2.0

FocusScope {
    id: wrapper

    property alias text: input.text
    property alias hint: hint.text
    property alias prefix: prefix.text

    signal accepted()

    Rectangle {
        anchors.fill: parent
        color: Colours.lightGrey
        border.color: Colours.darkGrey
        radius: 4

        Text {
            id: hint
            anchors.fill: parent
            anchors.leftMargin: 14
            verticalAlignment: Text.AlignVCenter
            text: "Enter word"
            font.pixelSize: 18
            color: Colours.darkGrey
            opacity: input.length === 0 ? 1 : 0
        }

        // Takes no room while empty, so the masked characters then start
        // where the hint does.
        Text {
            id: prefix
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 18
            color: Colours.darkGrey
            opacity: hint.opacity === 0 ? 1 : 0
        }

        TextInput {
            id: input
            anchors.left: prefix.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            echoMode: TextInput.Password
            passwordCharacter: "*"
            focus: true
            verticalAlignment: TextInput.AlignVCenter
            font.pixelSize: 18
            color: Colours.darkGrey

            onAccepted: wrapper.accepted()
        }
    }
}
