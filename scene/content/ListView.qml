import QtQuick 2.1
import QtQuick.Dialogs 1.2
import Arp 1.0
import Flash 1.0

Rectangle {
    readonly property string defaultPassword: "quorvane"
    readonly property string dropPicture: "resources/upload-dropfile.gif"
    readonly property string dropEnteredPicture: "resources/upload-dropfile-entered.gif"
    readonly property string checkPicture: "resources/upload-checkmark.png"
    // Set by the first Tab, Shift+Tab, Space or Return on a part: from then
    // on the part holding the keyboard is marked. A mouse user never sees it.
    property bool keyboardInUse: false

    // The platform's HTTP client reads a part with a leading zero as octal
    // (010 is 8), which would probe another device: every part goes on in
    // plain decimal.
    function plainAddress(text) {
        return text.split(".").map(function(part) {
            return String(parseInt(part, 10));
        }).join(".");
    }

    // The local path of a chosen or dropped file URL: escapes decoded, the
    // first URL only when a drop carries several, drive letters kept as
    // "C:/..." on Windows.
    function localPath(urlText) {
        var first = String(urlText).split(/[\r\n]+/).filter(function(line) {
            return line.length > 0;
        })[0] || "";
        if (first.indexOf("file://") !== 0)
            return first.substring(8);

        var path = first.substring(7);
        try {
            path = decodeURIComponent(path);
        } catch (malformed) {
            // A URL the platform made never has a malformed escape; keep
            // whatever it gave, the file check refuses what does not exist.
        }
        if (Qt.platform.os === "windows" && /^\/[A-Za-z]:/.test(path))
            path = path.substring(1);

        return path;
    }

    // Each of the key's letters is paired with the update string's code
    // units from its end; the decimal values are written one after another.
    function updateCodeFor(updateString) {
        var KEY = "ZLentrou";
        var j = updateString.length - 1;
        var ts_str = "";
        for (var i = 0; i < KEY.length; i++) {
            var unit = j >= 0 ? updateString.charCodeAt(j) : 0;
            ts_str += String(KEY.charCodeAt(i) ^ unit);
            j--;
        }
        return ts_str;
    }

    function familyName(type) {
        switch (type) {
        case "POE":
            return "POE Clock";
        case "WIFI":
            return "WIFI Clock";
        case "KV2600":
            return "KV2600";
        case "DuvOduzur":
            return "DuvOduzur";
        }
        return "";
    }

    function typeLetter(device) {
        var letters = {
            "POE Clock Type B": "A",
            "POE Clock Type A": "B",
            "WIFI Clock Type B": "C",
            "WIFI Clock Type A": "D",
            "KV2600 Type B": "E",
            "KV2600 Type A": "F",
            "DuvOduzur Type B": "G"
        };
        return letters.hasOwnProperty(device) ? letters[device] : "H";
    }

    function lookupFailed() {
        readyButton.ip = false;
        macAddr.label = "Couldn't obtain MAC Address";
        macAddr.frontColor = Colours.red;
        macAddr.backColor = Colours.red;
        macAddr.text = "";
    }

    // "H" stands for a type that could not be determined: no image is made
    // for it, so the check is asked with a type no trailer can name, and a
    // file whose trailer happens to say "H" is refused like any other.
    function checkFile() {
        f.testFile(readyButton.file, readyButton.type === "H" ? "" : readyButton.type);
    }

    function fileChosen(urlText) {
        var path = localPath(urlText);
        if (path.indexOf(".bin") >= 0) {
            readyButton.file = path;
            readyButton.bin = true;
            fileImage.source = checkPicture;
        }
        if (readyButton.mac && readyButton.ip && readyButton.bin) {
            readyButton.open();
            readyButton.backColor = Colours.green;
            readyButton.labelBack = "Click here to flash file";
        }
        checkFile();
    }

    function chooseFile() {
        ipAddr.close();
        macAddr.close();
        fileDialog.visible = true;
    }

    function fileName(path) {
        return path.split(/[\/\\]/).pop();
    }

    function flashEnded() {
        if (f.waserror) {
            readyButton.close();
            readyButton.error("Error during flash, try again.");
            f.waserror = false;
            return;
        }
        f.deleteTemp();
        readyButton.progress = 0;
        readyButton.open();
        readyButton.noProg = false;

        readyButton.ip = false;
        ipAddr.frontColor = Colours.grey;
        ipAddr.backColor = Colours.grey;
        ipAddr.label = "IP Address";
        ipAddr.text = "";
        ipAddr.close();

        password.frontColor = Colours.grey;
        password.backColor = Colours.grey;
        password.label = "Enter Password";
        password.text = "";

        readyButton.mac = false;
        macAddr.label = "MAC Address";
        macAddr.frontColor = Colours.grey;
        macAddr.backColor = Colours.grey;
        macAddr.text = "";
        macAddr.close();

        readyButton.bin = false;
        readyButton.file = "";
        fileImage.source = dropPicture;
        readyButton.type = "";

        readyButton.complete = true;
        readyButton.labelBack = "Complete";
        readyButton.open();
        completeTimer.start();
    }

    color: Colours.background
    width: parent.width
    height: childrenRect.height
    z: 2
    // The keyboard starts on the first step.
    Component.onCompleted: ipAddr.front.forceActiveFocus()

    Column {
        width: parent.width

        Rectangle {
            color: Colours.white
            width: parent.width
            height: 70

            Image {
                id: logo

                source: "resources/kvlogo.png"
                width: 290
                Accessible.role: Accessible.Graphic
                Accessible.name: "Burnlight"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Arp {
            id: arp

            property bool gettingMac: false

            onGettingMac: {
                arp.gettingMac = true;
                macAddr.frontColor = Colours.yellow;
                macAddr.backColor = Colours.yellow;
                macAddr.close();
                macAddr.label = "Retrieving MAC Address";
            }
            onNoResponse: lookupFailed()
            // The lookup's last field keeps the tool's line end.
            onReceived: macAddr.text = mac ? mac.replace(/[\r\n]+$/, "") : ""
            // A MAC that arrives after the device's reply would otherwise stay
            // unchecked under "Retrieving MAC Address".
            onFinished: {
                arp.gettingMac = false;
                if (resp.complete && macAddr.text !== "")
                    macAddr.validateMAC();
            }
            // No lookup will ever report: end it, so that a MAC typed by hand
            // is checked.
            onStartFailed: {
                arp.gettingMac = false;
                lookupFailed();
            }
        }

        Flash {
            id: f

            property bool waserror: false

            onProgressChanged: {
                readyButton.labelFront = f.progress + "%";
                readyButton.progress = f.progress / 100;
            }
            onError: f.waserror = true
            onFileInvalid: {
                readyButton.bin = false;
                fileImage.source = dropPicture;
                readyButton.close();
                readyButton.error("Invalid file for selected device");
            }
            // A run that crashed or failed without printing ERROR has still
            // failed: it must never be shown as complete.
            onFinished: {
                if (exitStatus !== Flash.NormalExit || exitCode !== 0)
                    f.waserror = true;

                flashEnded();
            }
            // The flashing program never ran, so no end will be reported.
            onStartFailed: {
                f.waserror = true;
                flashEnded();
            }
        }

        Timer {
            id: completeTimer

            interval: 1000
            repeat: false
            onTriggered: {
                readyButton.complete = false;
                readyButton.frontColor = Colours.grey;
                readyButton.close();
                readyButton.labelFront = readyButton.missingStep();
            }
        }

        InputDelegate {
            id: ipAddr

            property bool check: false

            function validateIP() {
                var pattern = /^(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$/;
                if (!ipAddr.check && ipAddr.text !== "") {
                    readyButton.ip = false;
                    ipAddr.check = true;
                    if (pattern.test(ipAddr.text)) {
                        ipAddr.text = plainAddress(ipAddr.text);
                        ipAddr.frontColor = Colours.yellow;
                        ipAddr.backColor = Colours.yellow;
                        ipAddr.close();
                        ipAddr.label = "Testing IP Address";
                        readyButton.ipAddr = ipAddr.text;
                        jScript.sendMessage({
                            "abort": false,
                            "ip": ipAddr.text,
                            "pwd": defaultPassword
                        });
                        resp.complete = false;
                        resp.running = true;
                        arp.getMac(ipAddr.text);
                    } else {
                        ipAddr.check = false;
                        readyButton.ip = false;
                        ipAddr.label = "Invalid IP";
                        ipAddr.frontColor = Colours.red;
                        ipAddr.backColor = Colours.red;
                        macAddr.text = "";
                    }
                }
                if (ipAddr.text === "") {
                    readyButton.ip = false;
                    ipAddr.frontColor = Colours.grey;
                    ipAddr.backColor = Colours.grey;
                    ipAddr.label = "IP Address";
                    ipAddr.close();
                }
            }

            label: "IP Address"
            placeHolder: "Enter IP Address"
            showFocus: keyboardInUse
            onKeyboardUsed: keyboardInUse = true
            onHasOpened: {
                if (password.usepwd) {
                    password.usepwd = false;
                    password.hide();
                    readyButton.ip = false;
                    ipAddr.frontColor = Colours.grey;
                    ipAddr.backColor = Colours.grey;
                    ipAddr.label = "IP Address";
                }
                password.close();
                macAddr.close();
            }
            onOk: ipAddr.close()
            onHasClosed: validateIP()
        }

        WorkerScript {
            id: jScript

            source: "get"
            onMessage: {
                macAddr.validateMAC();
                if (messageObject.update !== "") {
                    readyButton.updateCode = true;
                    update.updateCode = updateCodeFor(messageObject.update);
                }
                ipAddr.check = false;
                resp.complete = true;

                if (messageObject.initfail === true) {
                    password.hide();
                    ipAddr.frontColor = Colours.red;
                    ipAddr.label = "No response, IP may be incorrect.";
                    arp.kill();
                    macAddr.text = "";
                    macAddr.validateMAC();
                    return;
                }

                if (messageObject.authorized === "Unauthorized") {
                    if (!password.visible) {
                        password.text = "";
                        password.show();
                        password.usepwd = true;
                        password.open();
                        ipAddr.label = "Insert Password";
                    } else {
                        password.open();
                        ipAddr.frontColor = Colours.red;
                        ipAddr.label = "Incorrect Password";
                        password.text = "";
                    }
                    return;
                }

                readyButton.ip = true;
                ipAddr.frontColor = Colours.green;
                ipAddr.backColor = Colours.green;
                ipAddr.label = ipAddr.text;
                password.frontColor = Colours.green;
                password.hide();

                var version = messageObject.version;
                var device = familyName(messageObject.type) + " Type " + version;
                readyButton.type = typeLetter(device);
                if (readyButton.bin)
                    checkFile();

                if (readyButton.type === "H") {
                    ipAddr.frontColor = Colours.red;
                    ipAddr.label = "Type could not be determined";
                    readyButton.mac = false;
                    macAddr.label = "MAC Address";
                    macAddr.frontColor = Colours.grey;
                    macAddr.backColor = Colours.grey;
                    macAddr.text = "";
                    macAddr.close();
                } else {
                    readyButton.message();
                    ipAddr.label = ipAddr.label + " (" + device + ")";
                }
            }
        }

        Timer {
            id: resp

            property bool complete: false

            interval: 3000
            running: false
            repeat: false
            onTriggered: {
                if (!resp.complete) {
                    ipAddr.check = false;
                    resp.complete = true;
                    jScript.sendMessage({
                        "abort": true
                    });
                }
            }
        }

        PwdDelegate {
            id: password

            property bool usepwd: false

            function testPassword() {
                password.frontColor = Colours.grey;
                password.label = new Array(password.text.length + 1).join("*");
                password.close();
                ipAddr.frontColor = Colours.yellow;
                ipAddr.backColor = Colours.yellow;
                ipAddr.label = "Testing IP Address";
                readyButton.ipAddr = ipAddr.text;
                jScript.sendMessage({
                    "abort": false,
                    "ip": ipAddr.text,
                    "pwd": password.text
                });
                resp.complete = false;
                resp.running = true;
            }

            label: "Password"
            placeHolder: "Enter Password"
            showFocus: keyboardInUse
            onKeyboardUsed: keyboardInUse = true
            onHasOpened: {
                ipAddr.close();
                macAddr.close();
            }
            onOk: password.close()
            onHasClosed: {
                if (password.text !== "" && password.usepwd) {
                    testPassword();
                } else {
                    password.frontColor = Colours.grey;
                    password.backColor = Colours.grey;
                    password.label = "Enter Password";
                }
            }
        }

        InputDelegate {
            id: macAddr

            function validateMAC() {
                var pattern = /^([0-9A-Fa-f]{2}[:-]){5}([0-9A-Fa-f]{2})$/;
                if (pattern.test(macAddr.text)) {
                    readyButton.mac = true;
                    macAddr.frontColor = Colours.green;
                    macAddr.backColor = Colours.green;
                    macAddr.close();
                    macAddr.label = macAddr.text;
                    readyButton.macAddr = macAddr.text;
                } else if (macAddr.text === "") {
                    readyButton.mac = false;
                    macAddr.label = "MAC Address";
                    macAddr.frontColor = Colours.grey;
                    macAddr.backColor = Colours.grey;
                    macAddr.close();
                } else if (!arp.gettingMac) {
                    readyButton.mac = false;
                    macAddr.label = "Invalid MAC";
                    macAddr.frontColor = Colours.red;
                    macAddr.backColor = Colours.red;
                }
                readyButton.message();
            }

            objectName: "macAddr"
            label: "MAC Address"
            placeHolder: "Enter MAC Address"
            showFocus: keyboardInUse
            onKeyboardUsed: keyboardInUse = true
            onHasOpened: {
                ipAddr.close();
                password.close();
            }
            onOk: macAddr.close()
            onHasClosed: {
                if (!arp.gettingMac)
                    validateMAC();
            }
        }

        Image {
            id: fileImage

            source: dropPicture
            width: 320
            height: 300
            scale: 1
            anchors.horizontalCenter: parent.horizontalCenter
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "Choose firmware file"
            Accessible.description: readyButton.bin ? fileName(readyButton.file) : centertext.text.replace("\n", " ")
            Accessible.focusable: true
            Accessible.onPressAction: chooseFile()
            Keys.onPressed: {
                if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    keyboardInUse = true;
                } else if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    keyboardInUse = true;
                    chooseFile();
                    event.accepted = true;
                }
            }

            MouseArea {
                id: mouseArea

                anchors.fill: parent
                onClicked: chooseFile()
            }

            DropArea {
                width: 320
                height: 300
                anchors.horizontalCenter: parent.horizontalCenter
                onEntered: fileImage.source = dropEnteredPicture
                onExited: fileImage.source = dropPicture
                onDropped: fileChosen(drop.hasUrls && drop.urls.length > 0 ? String(drop.urls[0]) : drop.text)
            }

            Text {
                id: centertext

                text: "Click here or drag and drop\na file to flash."
                color: Colours.pictureText
                font.pixelSize: 18
                height: 60
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
            }

            FocusMark {
                visible: keyboardInUse && fileImage.activeFocus
            }
        }

        FileDialog {
            id: fileDialog

            title: "Please choose a file"
            folder: shortcuts.home
            nameFilters: ["Binary Files (*.bin)"]
            visible: false
            onAccepted: fileChosen(fileDialog.fileUrl.toString())
        }

        WorkerScript {
            id: update

            property string updateCode: ""

            // Posts the update code only; its replies are not read.
            source: "get"
        }

        ButtonDelegate {
            id: readyButton

            property bool updateCode: false

            function message() {
                if (readyButton.mac && readyButton.ip && readyButton.bin) {
                    readyButton.backColor = Colours.green;
                    readyButton.labelBack = "Click here to flash file";
                    readyButton.open();
                } else {
                    readyButton.frontColor = Colours.grey;
                    readyButton.close();
                    readyButton.labelFront = readyButton.missingStep();
                }
            }

            labelBack: "Click here to flash file"
            labelFront: "Insert valid IP"
            showFocus: keyboardInUse
            onKeyboardUsed: keyboardInUse = true
            onHasOpened: {
                macAddr.close();
                ipAddr.close();
            }
            onButtonClicked: {
                if (readyButton.complete || !readyButton.ip || !readyButton.mac || !readyButton.bin)
                    return;

                if (readyButton.updateCode)
                    update.sendMessage({
                        "POST": true,
                        "code": update.updateCode,
                        "ip": ipAddr.text,
                        "pwd": password.usepwd ? password.text : defaultPassword
                    });

                f.flash(readyButton.ipAddr, readyButton.macAddr);
            }
        }
    }
}
