// The least page that shows the bridge at work: it greets the application, keeps what
// the application tells it in window.vueApp.state and shows it. The application calls
// window.vueApp.sendFromBackend(action, payload) and window.vueApp.dispatch(action,
// payload); the page posts {action, payload} through window.chrome.webview.
//
// Live input arrives up to a thousand times a second per controller, so a message only
// marks what it changed, and the page redraws just that, at most once a frame.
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

  // What the next frame redraws: whole parts of the page, and per controller its profiles
  // and its input line.
  const changed = {
    host: false,
    inputCount: false,
    deviceList: false,
    profiles: new Set(),
    input: new Set(),
    share: false,
    prompts: false,
    messages: false,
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
    changed.input.add(String(id));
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
      changed.profiles.add(String(deviceId));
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
        profiles,
        summary: element("summary"),
        text: element("pre"),
        input: element("pre"),
      };
      profiles.append(parts.summary, parts.text);
      profiles.addEventListener("toggle", () => {
        changed.profiles.add(id);
        scheduleRender();
      });
      block.append(parts.title, profiles);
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
    for (const id of changed.input) renderInput(id);
    if (changed.share) document.getElementById("share-status").textContent = state.shareStatus;
    if (changed.prompts) {
      document.getElementById("prompts").replaceChildren(...state.prompts.map((text) => element("li", String(text))));
    }
    if (changed.messages) {
      document
        .getElementById("messages")
        .replaceChildren(...state.messages.map((m) => element("li", `${m.page} ${m.action} ${m.payload}`)));
    }
    changed.host = changed.deviceList = changed.share = changed.prompts = changed.messages = false;
    changed.inputCount = !inputCountShown;
    changed.profiles.clear();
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
    changed.host = changed.deviceList = changed.share = changed.prompts = changed.messages = true;
    render();
    post("helloFromAnothorSide");
  });
})();
