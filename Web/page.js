// The least page that shows the bridge at work: it greets the application, keeps what
// the application tells it in window.vueApp.state and shows it. The application calls
// window.vueApp.sendFromBackend(action, payload) and window.vueApp.dispatch(action,
// payload); the page posts {action, payload} through window.chrome.webview.
"use strict";

(() => {
  const keptMessages = 20;
  const keptPrompts = 10;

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
  };

  function post(action, payload) {
    window.chrome.webview.postMessage({ action, payload });
  }

  function summary(payload) {
    if (payload === undefined) return "";
    const text = JSON.stringify(payload);
    return text.length > 160 ? text.slice(0, 160) + "…" : text;
  }

  function remember(page, action, payload) {
    state.messages.unshift({ page, action, payload: summary(payload), at: new Date().toISOString() });
    state.messages.length = Math.min(state.messages.length, keptMessages);
  }

  function device(id) {
    return state.devices[String(id)];
  }

  function applyTheme(theme) {
    state.theme = theme === "light" ? "light" : "dark";
    document.body.className = state.theme;
    document.getElementById("theme").textContent = state.theme === "light" ? "Dark theme" : "Light theme";
  }

  const fromBackend = {
    helloFromBackend(info) {
      state.hostInfo = info;
      applyTheme(info && info.Theme);
    },
    promptMsg(text) {
      state.prompts.unshift(text);
      state.prompts.length = Math.min(state.prompts.length, keptPrompts);
    },
    GamepadStateChanged(args) {
      state.inputReports += 1;
      state.lastInput[args.deviceId] = args.newState;
    },
    ProfileRefresh({ deviceId, profileId, profile }) {
      const found = device(deviceId);
      if (!found || !Array.isArray(found.profiles)) return;
      const index = found.profiles.findIndex((p) => p && p.ProfileId === profileId);
      if (index >= 0) found.profiles[index] = profile;
    },
    XInputStateChanged(inXInputMode) {
      state.xinputMode = inXInputMode;
    },
    copyComplete({ result }) {
      state.shareStatus = result ? "Copied." : "The clipboard could not be written.";
    },
    pasteFromClipboard({ content }) {
      document.getElementById("shared").value = content;
      state.shareStatus = content ? "Pasted." : "The clipboard holds no text shared by this application.";
    },
    ResponseUploadLogs({ status, data }) {
      state.shareStatus =
        status === "success" ? `Logs uploaded as ${data.uploadId}, until ${data.expiresAt}.` : data.message;
    },
  };

  const dispatched = {
    setDevice(record) {
      state.devices[String(record.deviceId)] = record;
    },
    removeDeviceById(id) {
      delete state.devices[String(id)];
    },
    clearDevice() {
      state.devices = {};
    },
    setProfile({ deviceId, profiles, state: deviceState }) {
      const found = device(deviceId);
      if (!found) return;
      found.profiles = profiles;
      found.state = deviceState;
    },
    setDeviceProfileIndex({ deviceId, profileIndex }) {
      const found = device(deviceId);
      if (found) found.profileIndex = profileIndex;
    },
    updateDeviceProperties({ deviceId, config, state: deviceState }) {
      const found = device(deviceId);
      if (!found) return;
      found.config = Object.assign({}, found.config, config);
      found.state = deviceState;
    },
    setFocusStatus(focused) {
      state.focused = focused;
    },
    setDeveloperMode(on) {
      state.developerMode = on;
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
    setTimeout(render, 50);
  }

  function element(tag, text) {
    const made = document.createElement(tag);
    if (text !== undefined) made.textContent = text;
    return made;
  }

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
    host.replaceChildren(...rows.flatMap(([name, value]) => [element("dt", name), element("dd", String(value))]));
  }

  function renderDevices() {
    const records = Object.values(state.devices);
    document.getElementById("no-devices").hidden = records.length > 0;
    document.getElementById("devices").replaceChildren(
      ...records.map((record) => {
        const block = element("div");
        block.className = "device";
        block.append(element("h3", `${record.deviceName || record.productType || "Controller"} (#${record.deviceId})`));
        block.append(element("pre", JSON.stringify(record.profiles ?? [], null, 2)));
        const input = state.lastInput[record.deviceId];
        if (input) block.append(element("pre", "Battery " + input.Battery + ", charge " + input.ChargeStatus));
        return block;
      })
    );
  }

  function render() {
    renderPending = false;
    renderHost();
    renderDevices();
    document.getElementById("share-status").textContent = state.shareStatus;
    document.getElementById("prompts").replaceChildren(...state.prompts.map((text) => element("li", String(text))));
    document
      .getElementById("messages")
      .replaceChildren(...state.messages.map((m) => element("li", `${m.page} ${m.action} ${m.payload}`)));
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
      scheduleRender();
      post("uploadLogs");
    });
    const shared = () => document.getElementById("shared").value;
    document.getElementById("copy").addEventListener("click", () => post("copyToClipboard", { content: shared() }));
    document
      .getElementById("copy-plain")
      .addEventListener("click", () => post("copyToClipboard", { content: shared(), oringinal: true }));
    document.getElementById("paste").addEventListener("click", () => post("pasteFromClipboard"));
    render();
    post("helloFromAnothorSide");
  });
})();
