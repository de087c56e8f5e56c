// Usage: node validate.js MODULES_FOLDER FORMAT FILE
// Checks a report of FORMAT (codequality, sonarqube, rdjson: against the JSON Schema in
// schemas/, written from the format's documentation; junit: read back by a JUnit reader) and
// prints how many findings it holds. Exit 1 when it is not valid.
'use strict';
const path = require('path');
const fs = require('fs');
const { pathToFileURL } = require('url');

const [modulesArg, format, file] = process.argv.slice(2);
const modules = path.resolve(modulesArg);

function fail(what) {
  console.error(typeof what === 'string' ? what : JSON.stringify(what, null, 2));
  process.exit(1);
}

function schemaCheck(document) {
  const Ajv = require(path.join(modules, 'ajv'));
  const ajv = new Ajv({ allErrors: true, format: 'full' });
  const validate = ajv.compile(require(path.join(__dirname, 'schemas', format + '.json')));
  if (!validate(document))
    fail(validate.errors);
}

function unique(values, what) {
  const seen = new Set();
  for (const value of values) {
    if (seen.has(value))
      fail(`${what} "${value}" appears twice`);
    seen.add(value);
  }
}

async function main() {
  const text = fs.readFileSync(file, 'utf8');
  if (format === 'junit') {
    const { parse } = await import(pathToFileURL(path.join(modules, 'junit2json', 'dist', 'esm', 'index.js')).href);
    const report = await parse(text);
    if (!report || !Array.isArray(report.testsuite))
      fail('no test suites read');
    let findings = 0;
    for (const suite of report.testsuite) {
      const cases = suite.testcase || [];
      if (cases.length !== suite.tests)
        fail(`suite ${suite.name}: ${cases.length} cases, tests="${suite.tests}"`);
      unique(cases.map((c) => c.name), `case name in ${suite.name}`);
      for (const c of cases)
        for (const failure of c.failure || [])
          findings += (failure.inner || '').split('\n').filter((line) => line !== '').length;
    }
    unique(report.testsuite.map((s) => s.name), 'suite name');
    console.log(findings);
    return;
  }
  const document = JSON.parse(text);
  schemaCheck(document);
  if (format === 'codequality') {
    unique(document.map((issue) => issue.fingerprint), 'fingerprint');
    console.log(document.length);
  } else if (format === 'sonarqube') {
    const rules = new Set(document.rules.map((rule) => rule.id));
    for (const issue of document.issues)
      if (!rules.has(issue.ruleId))
        fail(`issue of rule ${issue.ruleId}, which the rules do not list`);
    console.log(document.issues.length);
  } else if (format === 'rdjson') {
    console.log(document.diagnostics.length);
  } else {
    fail(`unknown format ${format}`);
  }
}

main().catch(fail);
