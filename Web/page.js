// The least page that shows the bridge at work: it greets the application, keeps what
// the application tells it in window.vueApp.state and shows it. The application calls
// window.vueApp.sendFromBackend(action, payload) and window.vueApp.dispatch(action,
// payload); the page posts {action, payload} through window.chrome.webview.
//
// Per controller it offers the requests the application answers ("commonReq"), each sent
// only when its button is pressed, with the payload the application reads.
//
// Live input arrives up to a thousand times a second per controller, so a message only
// marks what it changed, and the page redraws just that, at most once a frame.
"use strict";

(() => {
  const keptMessages = 20;
  const keptPrompts = 10;
  // Enumerations go as their numbers, as the application writes them.
  const motors = { vibration: 3 };
  const calibrationSteps = { start: 0, finish: 1, exit: 2 };
  // Half strength on the two main motors for 300 ms.
  const shortRumble = { motorType: motors.vibration, left: 0.5, right: 0.5, duration: 300 };
  const calibrationParts = [
    ["sticks", "sticks"],
    ["triggers", "triggers"],
    ["triggers_sticks", "both"],
    ["motion", "motion"],
  ];
  const calibratedNames = [
    ["LS", "left stick"],
    ["RS", "right stick"],
    ["LT", "left trigger"],
    ["RT", "right trigger"],
    ["Sensor", "motion"],
  ];

  const state = {
    hostInfo: null,
    theme: "dark",
    developerMode: null,
    focused: null,
    xinputMode: null,
    devices: {},
    inputReports: 0,
    lastInput: {},
    prompts: [],
    messages: [],
    shareStatus: "",
    // The firmware update under way or last ended, and the controller it was last asked for:
    // the application runs one at a time and names no controller in its news of it.
    update: null,
    updateAskedFor: "a controller",
  };

  // What the next frame redraws: whole parts of the page, and per controller its profiles
  // and its input line.
  const changed = {
    host: false,
    inputCount: false,
    deviceList: false,
    profiles: new Set(),
    controls: new Set(),
    input: new Set(),
    update: false,
    share: false,
    prompts: false,
    messages: false,
  };

  function post(action, payload) {
    window.chrome.webview.postMessage({ action, payload });
  }

  function request(deviceId, requestType, payload) {
    post("commonReq", { requestType, deviceId, payload });
  }

  function summary(payload) {
    if (payload === undefined) return "";
    const text = JSON.stringify(payload);
    return text.length > 160 ? text.slice(0, 160) + "…" : text;
  }

  function remember(page, action, payload) {
    state.messages.unshift({ page, action, payload: summary(payload), at: new Date().toISOString() });
    state.messages.length = Math.min(state.messages.length, keptMessages);
    changed.messages = true;
  }

  function device(id) {
    return state.devices[String(id)];
  }

  function applyTheme(theme) {
    state.theme = theme === "light" ? "light" : "dark";
    document.body.className = state.theme;
    document.getElementById("theme").textContent = state.theme === "light" ? "Dark theme" : "Light theme";
    changed.host = true;
  }

  function deviceChanged(id) {
    changed.profiles.add(String(id));
    changed.controls.add(String(id));
    changed.input.add(String(id));
  }

  // An update's news changes what every controller offers.
  function allControlsChanged() {
    for (const id of Object.keys(state.devices)) changed.controls.add(id);
    changed.update = true;
  }

  const fromBackend = {
    helloFromBackend(info) {
      state.hostInfo = info;
      applyTheme(info && info.Theme);
    },
    promptMsg(text) {
      state.prompts.unshift(text);
      state.prompts.length = Math.min(state.prompts.length, keptPrompts);
      changed.prompts = true;
    },
    GamepadStateChanged(args) {
      state.inputReports += 1;
      state.lastInput[args.deviceId] = args.newState;
      changed.inputCount = true;
      changed.input.add(String(args.deviceId));
    },
    ProfileRefresh({ deviceId, profileId, profile }) {
      const found = device(deviceId);
      if (!found || !Array.isArray(found.profiles)) return;
      const index = found.profiles.findIndex((p) => p && p.ProfileId === profileId);
      if (index >= 0) found.profiles[index] = profile;
      changed.profiles.add(String(deviceId));
      changed.controls.add(String(deviceId));
    },
    CalibrationStateChanged(calibration) {
      const found = device(calibration.deviceId);
      if (!found) return;
      found.calibration = calibration;
      changed.controls.add(String(calibration.deviceId));
    },
    UDiskUpgradeStarted({ estimatedDuration }) {
      state.update = { name: state.updateAskedFor, estimatedDuration, startedAt: performance.now() };
      allControlsChanged();
    },
    UDiskUpgradeFinished({ ret, needToCalibrate }) {
      if (state.update === null) state.update = { name: state.updateAskedFor };
      state.update.ended = { succeeded: ret === 0, needToCalibrate: needToCalibrate === true };
      allControlsChanged();
    },
    XInputStateChanged(inXInputMode) {
      state.xinputMode = inXInputMode;
    },
    copyComplete({ result }) {
      state.shareStatus = result ? "Copied." : "The clipboard could not be written.";
      changed.share = true;
    },
    pasteFromClipboard({ content }) {
      document.getElementById("shared").value = content;
      state.shareStatus = content ? "Pasted." : "The clipboard holds no text shared by this application.";
      changed.share = true;
    },
    ResponseUploadLogs({ status, data }) {
      state.shareStatus =
        status === "success" ? `Logs uploaded as ${data.uploadId}, until ${data.expiresAt}.` : data.message;
      changed.share = true;
    },
  };

  const dispatched = {
    setDevice(record) {
      state.devices[String(record.deviceId)] = record;
      changed.deviceList = true;
      deviceChanged(record.deviceId);
    },
    removeDeviceById(id) {
      delete state.devices[String(id)];
      changed.deviceList = true;
    },
    clearDevice() {
      state.devices = {};
      changed.deviceList = true;
    },
    setProfile({ deviceId, profiles, state: deviceState }) {
      const found = device(deviceId);
      if (!found) return;
      found.profiles = profiles;
      found.state = deviceState;
      // Read from the controller just now.
      delete found.profileIndex;
      changed.profiles.add(String(deviceId));
      changed.controls.add(String(deviceId));
    },
    setDeviceProfileIndex({ deviceId, profileIndex }) {
      const found = device(deviceId);
      if (!found) return;
      found.profileIndex = profileIndex;
      changed.controls.add(String(deviceId));
    },
    updateDeviceProperties({ deviceId, config, state: deviceState }) {
      const found = device(deviceId);
      if (!found) return;
      found.config = Object.assign({}, found.config, config);
      found.state = deviceState;
      changed.controls.add(String(deviceId));
    },
    setFocusStatus(focused) {
      state.focused = focused;
      changed.host = true;
    },
    setDeveloperMode(on) {
      state.developerMode = on;
      changed.host = true;
    },
  };

  function receive(page, handlers, action, payload) {
    // Live input comes at up to 1000 reports a second: counted, not listed.
    if (action !== "GamepadStateChanged") remember(page, action, payload);
    const handler = handlers[action];
    if (handler) handler(payload);
    scheduleRender();
  }

  window.vueApp = {
    state,
    sendFromBackend(action, payload) {
      receive("sendFromBackend", fromBackend, action, payload);
    },
    dispatch(action, payload) {
      receive("dispatch", dispatched, action, payload);
    },
  };

  // --- showing the state ---

  let renderPending = false;
  function scheduleRender() {
    if (renderPending) return;
    renderPending = true;
    requestAnimationFrame(render);
  }

  function element(tag, text) {
    const made = document.createElement(tag);
    if (text !== undefined) made.textContent = text;
    return made;
  }

  // A text node's new text, written only when it differs, so an unchanged line costs no layout.
  function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
  }

  let inputCountCell = null;

  function renderHost() {
    const host = document.getElementById("host");
    const info = state.hostInfo;
    document.getElementById("waiting").hidden = info !== null;
    const rows = info
      ? [
          ["Version", info.AppVersion],
          ["Console", info.IsInXBox ? "yes" : "no"],
          ["Languages", (info.Languages || []).join(", ")],
          ["Selected language", info.SelectedLanguage || "(none)"],
          ["Theme", state.theme],
          ["Configuration", info.Config],
          ["Window focused", state.focused === null ? "?" : state.focused ? "yes" : "no"],
          ["Developer mode", state.developerMode === null ? "?" : state.developerMode ? "on" : "off"],
          ["Input reports", String(state.inputReports)],
        ]
      : [];
    const cells = rows.map(([name, value]) => [element("dt", name), element("dd", String(value))]);
    inputCountCell = cells.length > 0 ? cells[cells.length - 1][1] : null;
    host.replaceChildren(...cells.flat());
  }

  function renderInputCount() {
    if (inputCountCell) setText(inputCountCell, String(state.inputReports));
  }

  // Each shown controller's block and the parts of it that change on their own.
  const shown = new Map();

  function deviceBlock(id) {
    let parts = shown.get(id);
    if (!parts) {
      const block = element("div");
      block.className = "device";
      // The profiles are long: written out only while their block is open, so a closed one
      // costs the page neither text nor layout.
      const profiles = element("details");
      parts = {
        block,
        title: element("h3"),
        facts: element("p"),
        controls: element("div"),
        profiles,
        summary: element("summary"),
        text: element("pre"),
        input: element("pre"),
      };
      block.dataset.deviceId = id;
      parts.facts.className = "facts";
      parts.controls.className = "controls";
      profiles.append(parts.summary, parts.text);
      profiles.addEventListener("toggle", () => {
        changed.profiles.add(id);
        scheduleRender();
      });
      block.append(parts.title, parts.facts, parts.controls, profiles);
      shown.set(id, parts);
    }
    return parts;
  }

  function renderDeviceList() {
    const ids = Object.keys(state.devices);
    document.getElementById("no-devices").hidden = ids.length > 0;
    for (const id of shown.keys()) {
      if (!(id in state.devices)) shown.delete(id);
    }
    const blocks = ids.map((id) => {
      const fresh = !shown.has(id);
      const parts = deviceBlock(id);
      if (fresh) deviceChanged(id);
      const record = state.devices[id];
      setText(parts.title, `${record.deviceName || record.productType || "Controller"} (#${record.deviceId})`);
      return parts.block;
    });
    const list = document.getElementById("devices");
    const same = blocks.length === list.children.length && blocks.every((block, at) => list.children[at] === block);
    if (!same) list.replaceChildren(...blocks);
  }

  function button(text, requestType, data = {}) {
    const made = element("button", text);
    made.type = "button";
    made.dataset.request = requestType;
    Object.assign(made.dataset, data);
    return made;
  }

  function row(label, ...items) {
    const made = element("p");
    made.append(element("span", label), ...items);
    return made;
  }

  // The profile the controller runs, as the page names it in "switchProfile".
  function currentProfile(record) {
    const index = record.profileIndex ?? (record.state || {}).currentProfileIndex;
    return index === "Shift" || index === 5 || index === "5" ? "Shift" : String(index);
  }

  // Switchable profiles: the light profile is the controller's light, not one to run.
  function switchTargets(record) {
    const profiles = Array.isArray(record.profiles) ? record.profiles : [];
    return profiles
      .filter((p) => p && p.ProfileId !== "ProfileLight" && Number.isInteger(p.ProfileIndex))
      .map((p) => ({
        name: (p.BasicInfo && p.BasicInfo.ProfileName) || p.ProfileId,
        index: p.ProfileId === "ProfileShift" ? "Shift" : String(p.ProfileIndex),
      }));
  }

  function calibrationRow(record) {
    const calibration = record.calibration;
    const calibrated = calibratedNames.filter(([key]) => calibration[key]).map(([, name]) => name);
    const status = element("span", calibrated.length ? `calibrated: ${calibrated.join(", ")}` : "nothing calibrated");
    if (calibration.isCalMode) {
      const part = record.calibrating || "triggers_sticks";
      return row(
        "Calibrating",
        button("Finish", "calibrate", { calType: calibrationSteps.finish, calPart: part }),
        button("Exit", "calibrate", { calType: calibrationSteps.exit, calPart: part }),
      );
    }
    return row(
      "Calibrate",
      ...calibrationParts.map(([part, name]) =>
        button(name, "calibrate", { calType: calibrationSteps.start, calPart: part }),
      ),
      status,
    );
  }

  // While an update runs no controller offers another: the application runs one at a time.
  function firmwareRow(record) {
    const firmware = (record.config || {}).dfuPackageInfo;
    if (!firmware) return null;
    const items = [];
    if (firmware.hasUpdate) items.push(button(`Update to ${firmware.Version}`, "requestToUpdate"));
    items.push(button("Update from a file…", "requestSelectFileToUpdate"));
    const updating = state.update !== null && !state.update.ended;
    for (const item of items) item.disabled = updating;
    return row("Firmware", ...items);
  }

  function renderControls(id) {
    const record = state.devices[id];
    const parts = shown.get(id);
    if (!record || !parts) return;
    const config = record.config || {};
    const deviceState = record.state || {};
    if (config.unsupported) {
      setText(parts.facts, "Not supported: nothing can be done with it here.");
      parts.controls.replaceChildren();
      parts.profiles.hidden = true;
      return;
    }
    const facts = [`Firmware ${deviceState.firmwareVersion || "?"}`];
    if (config.connectionType === "Wireless" && deviceState.dongleVersion) {
      facts.push(`dongle ${deviceState.dongleVersion}`);
    }
    if (config.dfuPackageInfo) facts.push(`package ${config.dfuPackageInfo.Version}`);
    if (deviceState.isLoading) facts.push("reading the controller…");
    setText(parts.facts, facts.join(", "));

    const rows = [];
    const targets = switchTargets(record);
    if (targets.length) {
      const current = currentProfile(record);
      const switches = targets.map(({ name, index }) => {
        const made = button(index, "switchProfile", { profileIndex: index });
        made.title = name;
        made.setAttribute("aria-pressed", String(index === current));
        return made;
      });
      rows.push(row("Profile", ...switches, button("Back to last", "reqBackToLastProfile")));
    }
    rows.push(row("Controller", button("Identify", "identify"), button("Rumble", "vibration")));
    if (record.calibration) rows.push(calibrationRow(record));
    const firmware = firmwareRow(record);
    if (firmware) rows.push(firmware);
    parts.controls.replaceChildren(...rows);
  }

  // The payload the application reads for a pressed button's request.
  function payloadOf(control) {
    switch (control.dataset.request) {
      case "switchProfile":
        return { profileIndex: control.dataset.profileIndex };
      case "vibration":
        return shortRumble;
      case "calibrate":
        return { calType: Number(control.dataset.calType), calPart: control.dataset.calPart };
      default:
        return null;
    }
  }

  function press(control) {
    const block = control.closest(".device");
    const id = block.dataset.deviceId;
    const record = state.devices[id];
    if (!record) return;
    const requestType = control.dataset.request;
    if (requestType === "calibrate" && Number(control.dataset.calType) === calibrationSteps.start) {
      record.calibrating = control.dataset.calPart;
    }
    if (requestType === "requestToUpdate" || requestType === "requestSelectFileToUpdate") {
      state.updateAskedFor = `${record.deviceName || record.productType} (#${id})`;
    }
    request(record.deviceId, requestType, payloadOf(control));
  }

  let updateTimer = null;

  function renderUpdate() {
    const shownUpdate = document.getElementById("update");
    const bar = document.getElementById("update-progress");
    const update = state.update;
    shownUpdate.hidden = update === null;
    if (update === null) return;
    let text;
    if (update.ended) {
      text = update.ended.succeeded
        ? `The firmware update of ${update.name} has ended well.`
        : `The firmware update of ${update.name} failed.`;
      if (update.ended.needToCalibrate) text += " The controller needs calibrating.";
    } else {
      const seconds = Math.round((performance.now() - update.startedAt) / 1000);
      text = `Updating the firmware of ${update.name}: ${seconds} s of about ${update.estimatedDuration} s.`;
      bar.max = Math.max(update.estimatedDuration, 1);
      bar.value = Math.min(seconds, bar.max);
    }
    bar.hidden = Boolean(update.ended);
    setText(document.getElementById("update-text"), text);
    // The running time, once a second while it runs.
    if (!update.ended && updateTimer === null) {
      updateTimer = setTimeout(() => {
        updateTimer = null;
        changed.update = true;
        scheduleRender();
      }, 1000);
    }
  }

  function renderProfiles(id) {
    const record = state.devices[id];
    const parts = shown.get(id);
    if (!record || !parts) return;
    const profiles = record.profiles ?? [];
    setText(parts.summary, Array.isArray(profiles) ? `Profiles (${profiles.length})` : "Profiles");
    parts.text.textContent = parts.profiles.open ? JSON.stringify(profiles, null, 2) : "";
  }

  function renderInput(id) {
    const record = state.devices[id];
    const parts = shown.get(id);
    if (!record || !parts) return;
    const input = state.lastInput[record.deviceId];
    if (!input) {
      parts.input.remove();
      return;
    }
    setText(parts.input, "Battery " + input.Battery + ", charge " + input.ChargeStatus);
    if (!parts.input.isConnected) parts.block.append(parts.input);
  }

  // The input counter changes with every report; shown at most four times a second, it
  // does not cost the renderer a frame at every refresh while reports flow.
  const inputCountEveryMs = 250;
  let inputCountShownAt = -Infinity;
  let inputCountTimer = null;

  function renderInputCountInTime() {
    const wait = inputCountShownAt + inputCountEveryMs - performance.now();
    if (wait <= 0) {
      renderInputCount();
      inputCountShownAt = performance.now();
      return true;
    }
    if (inputCountTimer === null) {
      inputCountTimer = setTimeout(() => {
        inputCountTimer = null;
        scheduleRender();
      }, wait);
    }
    return false;
  }

  function render() {
    renderPending = false;
    let inputCountShown = true;
    if (changed.host) {
      renderHost();
      inputCountShownAt = performance.now();
    } else if (changed.inputCount) {
      inputCountShown = renderInputCountInTime();
    }
    if (changed.deviceList) renderDeviceList();
    for (const id of changed.profiles) renderProfiles(id);
    for (const id of changed.controls) renderControls(id);
    for (const id of changed.input) renderInput(id);
    if (changed.update) renderUpdate();
    if (changed.share) document.getElementById("share-status").textContent = state.shareStatus;
    if (changed.prompts) {
      document.getElementById("prompts").replaceChildren(...state.prompts.map((text) => element("li", String(text))));
    }
    if (changed.messages) {
      document
        .getElementById("messages")
        .replaceChildren(...state.messages.map((m) => element("li", `${m.page} ${m.action} ${m.payload}`)));
    }
    changed.host = changed.deviceList = changed.share = changed.prompts = changed.messages = changed.update = false;
    changed.inputCount = !inputCountShown;
    changed.profiles.clear();
    changed.controls.clear();
    changed.input.clear();
  }

  // --- the page's own actions ---

  window.addEventListener("error", (event) => {
    post("webViewLog", { level: "error", message: String(event.message), url: location.href });
  });

  document.addEventListener("DOMContentLoaded", () => {
    document.getElementById("theme").addEventListener("click", () => {
      const next = state.theme === "light" ? "dark" : "light";
      applyTheme(next);
      post("switchTheme", next);
      scheduleRender();
    });
    document.getElementById("logs").addEventListener("click", () => post("openLogFolder"));
    document.getElementById("exit").addEventListener("click", () => post("exitApp"));
    document.getElementById("upload").addEventListener("click", () => {
      state.shareStatus = "Uploading the logs…";
      changed.share = true;
      scheduleRender();
      post("uploadLogs");
    });
    const shared = () => document.getElementById("shared").value;
    document.getElementById("copy").addEventListener("click", () => post("copyToClipboard", { content: shared() }));
    document
      .getElementById("copy-plain")
      .addEventListener("click", () => post("copyToClipboard", { content: shared(), oringinal: true }));
    document.getElementById("paste").addEventListener("click", () => post("pasteFromClipboard"));
    document.getElementById("devices").addEventListener("click", (event) => {
      const control = event.target.closest("button[data-request]");
      if (control && !control.disabled) press(control);
    });
    changed.host = changed.deviceList = changed.share = changed.prompts = changed.messages = true;
    render();
    post("helloFromAnothorSide");
  });
})();
