"use strict";
// Tells the test, through the page's log ("webViewLog" lines "watcher shows {...}"), how many
// controllers the shipped page shows with their firmware read, and how many entries the
// window's history holds, whenever that changes. It only reads the page.
(() => {
  let told = "";
  setInterval(() => {
    const read = [...document.querySelectorAll(".device .facts")].filter(
      (facts) => facts.textContent.startsWith("Firmware ") && !facts.textContent.includes("reading the controller"),
    ).length;
    const shows = JSON.stringify({ read, history: history.length });
    if (shows === told) return;
    told = shows;
    window.chrome.webview.postMessage({
      action: "webViewLog",
      payload: { level: "info", message: "watcher shows " + shows, url: "" },
    });
  }, 200);
})();
