import QtQuick 2.1
import Burnlight.Access 1.0

Flipable {
    id: flipBar

    property string label: ""
    property string placeHolder: ""
    property alias text: lineInput.text
    property alias frontColor: front.color
    property alias backColor: back.color
    property bool opened: false
    property bool flipped: false
    // Marks the face that holds the keyboard; the holder turns it on once
    // the keyboard is in use, so that a mouse user sees the plain bar.
    property bool showFocus: false
    // Set only while the field's Return or Enter is being handled.
    property bool confirming: false

    height: 60
    width: parent.width
    visible: false

    signal ok()
    signal hasOpened()
    signal hasClosed()
    // Tab, Shift+Tab, Space, Return or Enter moved or acted on this bar.
    signal keyboardUsed()

    // Deliberately unguarded: the click handler checks `opened` itself, and a
    // holder calling this on an open bar turns the card back to the caption.
    function open() {
        flipped = !flipped;
        // Forced, because the field sits inside two focus scopes (the back
        // face and the field itself) and plain focus would stop at the first.
        lineInput.forceActiveFocus();
        opened = true;
        hasOpened();
    }

    // Closing with the field's Return leaves the keyboard on the bar, so
    // that Tab goes on from here; the front face is not among the parents
    // that the same Return key travels on to, so it cannot reopen the bar.
    function close() {
        if (!opened)
            return;
        var keepKeyboard = confirming && lineInput.activeFocus;
        flipped = !flipped;
        opened = false;
        if (keepKeyboard)
            front.forceActiveFocus();
        hasClosed();
    }

    // The front face's click, Space, Return and Enter, and the press of
    // assistive technology. The front face can still be showing while the
    // bar is open: in the first half of the opening turn, or after open() on
    // an open bar.
    function activate() {
        if (!flipBar.opened)
            flipBar.open();
        else if (lineInput.activeFocus)
            flipBar.close();
        else
            lineInput.forceActiveFocus();
    }

    function isNavigationKey(key) {
        return key === Qt.Key_Tab || key === Qt.Key_Backtab;
    }

    function isPressKey(key) {
        return key === Qt.Key_Space || key === Qt.Key_Return || key === Qt.Key_Enter;
    }

    // Both set flipped rather than toggle it, so whatever state the bar was
    // in it ends up closed. No hasClosed(): the holder made the change itself.
    // A keyboard on the bar goes on to the next part rather than be lost
    // with it.
    function hide() {
        var next = front.activeFocus || backFace.activeFocus ? front.nextItemInFocusChain(true) : null;
        visible = false;
        opened = false;
        flipped = false;
        if (next && next !== front)
            next.forceActiveFocus();
    }

    function show() {
        visible = true;
        opened = false;
        flipped = false;
    }

    front: Rectangle {
        id: front
        width: flipBar.width
        height: flipBar.height
        color: Colours.grey
        activeFocusOnTab: true

        Accessible.role: Accessible.Button
        Accessible.name: flipBar.label
        Accessible.description: "Opens the field to " + flipBar.placeHolder.charAt(0).toLowerCase() + flipBar.placeHolder.slice(1)
        Accessible.focusable: true
        Accessible.ignored: flipBar.opened || !flipBar.visible
        Accessible.onPressAction: flipBar.activate()

        Keys.onPressed: {
            if (flipBar.isNavigationKey(event.key)) {
                flipBar.keyboardUsed();
            } else if (flipBar.isPressKey(event.key)) {
                flipBar.keyboardUsed();
                flipBar.activate();
                event.accepted = true;
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Colours.lightGrey
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Colours.darkGrey
        }

        MouseArea {
            id: mouseArea
            anchors.fill: parent

            onClicked: flipBar.activate()
        }

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: flipBar.label
            font.pixelSize: 18
            color: Colours.white
        }

        FocusMark {
            visible: flipBar.showFocus && front.activeFocus
        }
    }

    back: FocusScope {
        id: backFace

        width: flipBar.width
        height: flipBar.height
        // A stop only while the card is open (the turned-away face is
        // disabled): Tab from the field goes on from the bar, and
        // Shift+Tab back to it gives the field the keyboard again.
        activeFocusOnTab: true

        // Tab leaves the field for the next part, and counts as keyboard use.
        Keys.onPressed: {
            if (flipBar.isNavigationKey(event.key))
                flipBar.keyboardUsed();
        }

        Rectangle {
            id: back
            anchors.fill: parent
            color: Colours.grey

            Rectangle {
                width: parent.width
                height: 1
                color: Colours.lightGrey
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Colours.darkGrey
            }

            PwdInput {
                id: lineInput
                anchors.fill: parent
                anchors.margins: 6
                hint: flipBar.placeHolder
                // Closing drops the keyboard focus with it.
                focus: flipBar.opened

                // Confirming ends the typing; an on-screen panel left up
                // would cover what the holder shows next.
                onAccepted: {
                    if (Qt.inputMethod.visible)
                        Qt.inputMethod.hide();
                    flipBar.confirming = true;
                    flipBar.ok();
                    flipBar.confirming = false;
                }
            }
        }

        FocusMark {
            visible: flipBar.showFocus && backFace.activeFocus
        }

        // What assistive technology knows of the field: what to type, and
        // one "*" for each character, as the field shows it. It is not the
        // field's parent on purpose: the entry reports every change of its
        // text, in clear, to the nearest parent that is an editable text,
        // and with none such the reports go nowhere.
        MaskedText {
            anchors.fill: parent
            name: flipBar.placeHolder
            description: flipBar.placeHolder
            length: lineInput.text.length
            // Focus given here by assistive technology goes to the field.
            focusHolder: backFace
            Accessible.ignored: !flipBar.opened || !flipBar.visible
        }
    }

    transform: Rotation {
        id: rotation
        origin.x: flipBar.width / 2
        origin.y: flipBar.height / 2
        axis.x: 1
        axis.y: 0
        axis.z: 0
        angle: 0
    }

    states: State {
        name: "back"
        when: flipBar.flipped

        PropertyChanges {
            target: rotation
            angle: 180
        }
    }

    transitions: Transition {
        NumberAnimation {
            target: rotation
            property: "angle"
            duration: 250
        }
    }
}
