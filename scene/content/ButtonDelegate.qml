import QtQuick 2.1
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import Burnlight.Access 1.0

Flipable {
    id: buttonBar

    property string labelBack: ""
    property string labelFront: ""
    property bool opened: false
    property bool ip: false
    property bool mac: false
    property bool bin: false
    // Kept here for the holder, which hands them to the flashing step later.
    property string ipAddr: ""
    property string macAddr: ""
    property string file: ""
    property string type: ""
    property bool complete: false
    property alias frontColor: front.color
    property alias backColor: back.color
    // True shows the bar; the name is the holder's.
    property alias noProg: prog.visible
    property alias progress: prog.value
    property bool flipped: false
    // Marks the button while it holds the keyboard; the holder turns it on
    // once the keyboard is in use, so that a mouse user sees the plain bar.
    property bool showFocus: false
    // The number the front caption shows, or NaN while it shows a message.
    readonly property real captionPercent: {
        var shown = /^(-?[0-9]+)%$/.exec(labelFront);
        return shown ? Number(shown[1]) : NaN;
    }
    // While the front face shows the bar and a percentage, the progress
    // reading speaks for the face; a message over the bar of a failed run is
    // read as the face's own caption, and an error turned up on the back
    // face as the back face's.
    readonly property bool readingShown: side === Flipable.Front && prog.visible && !isNaN(captionPercent)

    height: 60
    width: parent.width
    // The card holds the keyboard whichever face shows; each face speaks
    // for it to assistive technology, as only the face that shows has the
    // card's place on the screen (the turned card's own rectangle is
    // mirrored below it).
    activeFocusOnTab: true

    signal hasOpened()
    signal buttonClicked()
    // Tab, Shift+Tab, Space, Return or Enter moved or acted on the button.
    signal keyboardUsed()

    // Guarded, unlike the input bars: error() calls it on a card that may
    // already be open, and toggling would turn that card away.
    function open() {
        if (opened)
            return;
        flipped = !flipped;
        opened = true;
        hasOpened();
    }

    function close() {
        if (!opened)
            return;
        flipped = !flipped;
        opened = false;
    }

    function error(t) {
        labelBack = t;
        // Stays red after the card turns back, until the holder recolours it.
        backColor = Colours.red;
        open();
        // start() leaves a running timer alone, so a burst of errors is shown
        // for two seconds from the first one, not extended by each.
        errorTimer.start();
    }

    // The caption that names the first step still missing, in the order the
    // technician works through them; the front caption as it is when none is.
    function missingStep() {
        if (!buttonBar.ip)
            return "Insert valid IP";
        if (!buttonBar.mac)
            return "Insert valid MAC";
        if (!buttonBar.bin)
            return "Drag and drop valid file";
        return buttonBar.labelFront;
    }

    function pressFront() {
        buttonBar.labelFront = missingStep();
    }

    function pressBack() {
        // First, while the card is still open: the holder starts the flash
        // from this signal.
        buttonBar.buttonClicked();
        if (!buttonBar.complete && buttonBar.ip && buttonBar.mac && buttonBar.bin) {
            buttonBar.labelFront = "0%";
            prog.visible = true;
            buttonBar.close();
        }
    }

    // A click lands on the face that shows (the other one is disabled), so
    // the keyboard and assistive technology press that face too.
    function press() {
        if (buttonBar.side === Flipable.Back)
            pressBack();
        else
            pressFront();
    }

    // The face that shows now, or the progress reading during a flash,
    // speaks for the card; AccessibleFocus announces it only while the card
    // holds the keyboard.
    function announceFocus() {
        if (buttonBar.readingShown)
            AccessibleFocus.announce(progressReading);
        else
            AccessibleFocus.announce(buttonBar.side === Flipable.Back ? buttonBar.back : buttonBar.front);
    }

    onActiveFocusChanged: announceFocus()
    onSideChanged: announceFocus()
    onReadingShownChanged: announceFocus()
    Keys.onPressed: {
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            buttonBar.keyboardUsed();
        } else if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            buttonBar.keyboardUsed();
            buttonBar.press();
            event.accepted = true;
        }
    }

    Timer {
        id: errorTimer
        interval: 2000
        repeat: false
        running: false

        onTriggered: buttonBar.close()
    }

    front: Rectangle {
        id: front
        width: buttonBar.width
        height: buttonBar.height
        color: Colours.grey

        // While the flash runs, the progress reading below stands in for
        // the button.
        Accessible.role: Accessible.Button
        Accessible.name: buttonBar.labelFront
        Accessible.focusable: true
        Accessible.focused: buttonBar.activeFocus
        Accessible.ignored: buttonBar.side === Flipable.Back || buttonBar.readingShown
        Accessible.onPressAction: buttonBar.press()

        Rectangle {
            width: parent.width
            height: 1
            color: Colours.lightGrey
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Colours.grey
        }

        ProgressBar {
            id: prog
            objectName: "progressbar"
            anchors.fill: parent
            visible: false

            // Its own reading is a fraction, announced as its name, and
            // stays in the tree while hidden; ProgressValue below speaks
            // for it.
            Accessible.name: ""
            Accessible.ignored: true

            style: ProgressBarStyle {
                background: Rectangle {
                    color: Colours.grey
                }
                progress: Rectangle {
                    color: Colours.green
                }
            }
        }

        Text {
            anchors.centerIn: parent
            text: buttonBar.labelFront
            font.pixelSize: 18
            color: Colours.white
        }

        MouseArea {
            id: mouseAreaFront
            anchors.fill: parent

            onClicked: buttonBar.pressFront()
        }

        // Shown to assistive technology as a progress bar from 0 to 100
        // whose value is the caption's number, also where the tool's went
        // past 100 or below 0 and the fill stopped at an end.
        ProgressValue {
            id: progressReading

            anchors.fill: parent
            visible: buttonBar.readingShown
            name: "Flashing firmware"
            percent: buttonBar.readingShown ? buttonBar.captionPercent : 0
            focusHolder: buttonBar

            Accessible.ignored: !buttonBar.readingShown
        }

        FocusMark {
            visible: buttonBar.showFocus && buttonBar.activeFocus
        }
    }

    back: FocusScope {
        width: buttonBar.width
        height: buttonBar.height

        Accessible.role: Accessible.Button
        Accessible.name: buttonBar.labelBack
        Accessible.focusable: true
        Accessible.focused: buttonBar.activeFocus
        Accessible.ignored: buttonBar.side === Flipable.Front
        Accessible.onPressAction: buttonBar.press()

        Rectangle {
            id: back
            anchors.fill: parent
            color: Colours.green

            Rectangle {
                width: parent.width
                height: 1
                color: Colours.grey
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Colours.grey
            }

            Text {
                anchors.centerIn: parent
                text: buttonBar.labelBack
                font.pixelSize: 18
                color: Colours.white
            }

            MouseArea {
                id: mouseAreaBack
                anchors.fill: parent

                onClicked: buttonBar.pressBack()
            }
        }

        FocusMark {
            visible: buttonBar.showFocus && buttonBar.activeFocus
        }
    }

    transform: Rotation {
        id: rotation
        origin.x: buttonBar.width / 2
        origin.y: buttonBar.height / 2
        axis.x: 1
        axis.y: 0
        axis.z: 0
        angle: 0
    }

    states: State {
        name: "back"
        when: buttonBar.flipped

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
