import QtQuick 2.0
import QtTest 1.2

Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        name: "PanelLayout"

        function init() {
            loadPanel();
        }

        // The directory import must give our panel, not QtQuick's list view.
        function test_panel_is_ours() {
            verify(String(p.panel).indexOf("QQuickListView") < 0, String(p.panel));
            verify(String(p.panel).indexOf("_QMLTYPE_") > 0, String(p.panel));
            compare(p.panel.model, undefined);
            compare(String(p.arp).indexOf("Arp"), 0);
            compare(String(p.f).indexOf("eFlash"), 0);
            compare(p.readyButton.labelFront, "Insert valid IP");
            compare(p.macAddr.objectName, "macAddr");
            compare(p.ipAddr.placeHolder, "Enter IP Address");
            compare(p.macAddr.placeHolder, "Enter MAC Address");
            compare(p.password.placeHolder, "Enter Password");
            compare(p.fileDialog.title, "Please choose a file");
            compare(p.resp.interval, 3000);
            compare(p.completeTimer.interval, 1000);
        }

        function test_geometry_data() {
            return [{
                "tag": "password hidden",
                "showPassword": false,
                "height": 550,
                "macY": 130,
                "fileY": 190,
                "buttonY": 490
            }, {
                "tag": "password shown",
                "showPassword": true,
                "height": 610,
                "macY": 190,
                "fileY": 250,
                "buttonY": 550
            }];
        }

        function test_geometry(data) {
            if (data.showPassword)
                p.password.show();

            compare(p.password.visible, data.showPassword);
            // The column lays itself out on the next polish.
            tryCompare(scene, "height", data.height);
            compare(p.panel.height, data.height);
            compare(p.logoStrip.height, 70);
            compare(p.ipAddr.y, 70);
            compare(p.macAddr.y, data.macY);
            compare(p.fileImage.y, data.fileY);
            // A file dropped anywhere on the picture is taken.
            var dropArea = p.fileImage.children[1];
            verify(String(dropArea).indexOf("QQuickDropArea") === 0, String(dropArea));
            compare([dropArea.x, dropArea.y, dropArea.width, dropArea.height], [0, 0, p.fileImage.width, p.fileImage.height]);
            compare(p.readyButton.y, data.buttonY);
            compare(p.readyButton.width, 320);
        }

        function test_start_state() {
            compare(p.ipAddr.label, "IP Address");
            compare(p.macAddr.label, "MAC Address");
            compare(p.password.label, "Password");
            compare(p.password.visible, false);
            compare(p.readyButton.labelFront, "Insert valid IP");
            compare(p.readyButton.labelBack, "Click here to flash file");
            compare(p.readyButton.opened, false);
            verify(/resources\/upload-dropfile\.gif$/.test(String(p.fileImage.source)));
            verify(!p.resp.running);
            verify(!p.completeTimer.running);
            compare(p.arp.gettingMac, false);
            compare(p.f.waserror, false);
            compare(p.ipAddr.check, false);
            compare(p.resp.complete, false);
            compare(p.password.usepwd, false);
            compare(p.update.updateCode, "");
            compare(p.readyButton.updateCode, false);
            compare(p.fileImage.status, Image.Ready);
            compare(p.logoStrip.children[0].status, Image.Ready);
            compare(p.logoStrip.children[0].width, 290);
            var hint = p.fileImage.children[2];
            compare(hint.text, "Click here or drag and drop\na file to flash.");
            compare(hint.lineCount, 2);
            compare(hint.horizontalAlignment, Text.AlignHCenter);
            compare(hint.y + hint.height, p.fileImage.height);
        }
    }
}
