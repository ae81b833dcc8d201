import puppeteer from 'puppeteer-core';
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--allow-file-access-from-files'] });
const page = await browser.newPage();
await page.setViewport({ width: 1600, height: 1000 });
page.on('console', m => console.log('PAGE', m.text()));
page.on('pageerror', e => console.log('PAGEERR', e.message));
await page.goto('file:///work/wt/web/build-web/pas86-explorer.html');
await page.waitForFunction(() => window.pas86);
const r = await page.evaluate(async () => { const ex = window.pas86.examples.find(e => e.name === 'sum'); const r = await window.pas86.compile(ex.source); return { console: r.console, exitCode: r.exitCode, t: window.pas86.timings(), n: r.listingBytes.length }; });
console.log(r);
for (let i = 0; i < 3; i++) { const t = await page.evaluate(async () => { await window.pas86.compile(); return window.pas86.timings(); }); console.log(t); }
await page.screenshot({ path: '/tmp/webt/shot.png' });
await browser.close();
